// The real demonstration recorded over 100,000 state changes, ticks raised by
// hand: the trace and the report are checked by check_trace.py (the file
// parses, events are well formed and nest, no two neighbours eat at once, no
// record is lost, every figure of the report is the trace's), and at marks
// laid during the run the trace's counters must equal the kernel's own
// values, read there and then with interrupts disabled.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kernel.h"
#include "machine.h"
#include "observe.h"
#include "pc.h"
#include "protocol.h"
#include "random.h"
#include "settings.h"
#include "shell_quote.h"
#include "startup.h"
#include "state.h"

#if !TOVRA_MAILBOX
extern uint16_t mutex;
extern uint16_t philsem[PHILOSOPHERS];
#endif

namespace {

const int CHANGES = 100000;
const int SAMPLE_EVERY = 97; // redraws
const int SYNC_EVERY = 2000; // ticks: the port's queue is drained well before it fills

struct Sample {
    uint64_t n;
    std::vector<std::pair<std::string, long>> counters;
};
std::vector<Sample> samples;
int16_t last[PHILOSOPHERS];
long changes = 0, redraws = 0;

std::string phil_role(int i) { return "filosofo " + std::to_string(i + 1); }

// Interrupts disabled: what the kernel holds right now.
void read_kernel(Sample &s) {
#if TOVRA_MAILBOX
    for (int32_t id = -1; id < PHILOSOPHERS; ++id) {
        Mailbox *mb = mboxes.find(uint32_t(id));
        std::string name =
            "buzón " + std::to_string(id) + " (" + (id < 0 ? "mutex" : phil_role(id)) + ")";
        s.counters.emplace_back(name + "/mensajes", mb ? mb->messages().count() : 0);
    }
#else
    s.counters.emplace_back("semáforo mutex/valor", mutex);
    for (int i = 0; i < PHILOSOPHERS; ++i)
        s.counters.emplace_back("semáforo " + phil_role(i) + "/valor", philsem[i]);
#endif
    long ring = 0, ready = 0;
    Task *h = readyq.first();
    for (Task *t = h; t; t = t->getnext() == h ? nullptr : t->getnext()) {
        ++ring;
        ready += t->tcb().tstate == T_READY || t->tcb().tstate == T_RUNNING;
    }
    s.counters.emplace_back("readyq/en el anillo", ring);
    s.counters.emplace_back("readyq/listas", ready);
}

// Inside the philosophers' lock, at every redraw.
void observe_redraw() {
    for (int i = 0; i < PHILOSOPHERS; ++i)
        if (state[i] != last[i]) ++changes, last[i] = state[i];
    if (++redraws % SAMPLE_EVERY) return;
    Sample s{samples.size() + 1, {}};
    cpu_cli();
    read_kernel(s);
    trace_mark(s.n);
    cpu_sti();
    samples.push_back(s);
}

void write_samples(const std::string &path) {
    FILE *f = fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("{\"marks\":[", f);
    for (size_t i = 0; i < samples.size(); ++i) {
        fprintf(f, "%s{\"n\":%llu,\"counters\":{", i ? ",\n" : "\n",
                (unsigned long long)samples[i].n);
        for (size_t j = 0; j < samples[i].counters.size(); ++j)
            fprintf(f, "%s\"%s\":%ld", j ? "," : "", samples[i].counters[j].first.c_str(),
                    samples[i].counters[j].second);
        fputs("}}", f);
    }
    fputs("]}\n", f);
    fclose(f);
}

std::string run_checker(const std::string &args) {
    std::string out;
    FILE *p = popen(
        ("python3 " + shell_quote(CHECK_TRACE) + " " + args + " 2>&1; echo \"status $?\"").c_str(),
        "r");
    if (!p) return "popen failed";
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
    return out;
}

TEST(LongTrace, HundredThousandChangesCheckedFromTheFiles) {
    std::string dir = std::string(OUT_DIR) + "/";
    std::string trace = dir + "trace.json", report = dir + "report.html",
                sampled = dir + "samples.json";
    ASSERT_TRUE(observe_start(trace.c_str(), report.c_str()));
    char prog[] = "tovra", word[] = "-t";
    char *argv[] = {prog, word, nullptr};
    read_option(2, argv);
    redraw_observer = observe_redraw;
    seed_random_with(4321);
    pc_timer_manual(true);
    kernel_run(1);
    start_philosophers();
#if TOVRA_MAILBOX
    mbox_send(static_cast<uint32_t>(-1), 0);
#endif
    for (long ticks = 1; changes < CHANGES; ++ticks) {
        cpu_irq(0);
        if (ticks % SYNC_EVERY == 0) {
            ASSERT_TRUE(observe_sync());
        }
    }
    kernel_run(0);
    observe_end(0);
    write_samples(sampled);
    EXPECT_GT(samples.size(), 100u);
    std::string out = run_checker(shell_quote(trace) + " --report " + shell_quote(report) +
                                  " --samples " + shell_quote(sampled) +
                                  " --phils --lost-zero --min-changes " + std::to_string(CHANGES));
    EXPECT_NE(out.find("status 0"), std::string::npos) << out;
    printf("%s", out.c_str());
    // Over a hundred megabytes each: kept only when they show a fault.
    if (!HasFailure()) std::remove(trace.c_str());
}

} // namespace
