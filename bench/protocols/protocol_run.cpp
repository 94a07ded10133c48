// The demonstration of one build, its ticks raised by hand as fast as the
// host goes, recorded by the observer into a report: until the virtual hours
// asked for have gone by, or until every philosopher is blocked for good.
//
// usage: protocol_run_<build> SEED HOURS REPORT.html
// Prints one line: "<build> seed S virtual_ms T stuck 0|1 host_s H".
#include "kernel.h"
#include "list.h"
#include "machine.h"
#include "observe.h"
#include "pc.h"
#include "protocol.h"
#include "random.h"
#include "settings.h"
#include "startup.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// Interrupts disabled. Every philosopher blocked: no one of them can run
// again, for the program's own task never signals their semaphores.
int blocked_tasks() {
    int n = 0;
    Task *h = blockedq.first();
    for (Task *t = h; t && n < 64; t = t->getnext() == h ? nullptr : t->getnext()) ++n;
    return n;
}

double host_seconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        fprintf(stderr, "uso: %s SEMILLA HORAS INFORME.html\n", argv[0]);
        return 2;
    }
    uint16_t seed = uint16_t(atoi(argv[1]));
    double hours = atof(argv[2]);
    if (!observe_start(nullptr, argv[3])) return 1;
    char prog[] = "tovra", word[] = "-t";
    char *args[] = {prog, word, nullptr};
    read_option(2, args);
    seed_random_with(seed);
    pc_timer_manual(true);
    double began = host_seconds();
    kernel_run(1);
    start_philosophers();
#if TOVRA_MAILBOX
    mbox_send(static_cast<uint32_t>(-1), 0);
#endif
    uint32_t end_ms = uint32_t(hours * 3600e3);
    bool stuck = false;
    for (long ticks = 1;; ++ticks) {
        cpu_irq(0);
        cpu_cli();
        uint32_t now = msclock;
        stuck = blocked_tasks() == 5;
        cpu_sti();
        if (stuck || now >= end_ms) break;
        if (ticks % 2000 == 0 && !observe_sync()) return 1;
    }
    // A few ticks more, so that the report shows the table standing still.
    for (int i = 0; stuck && i < 40; i++) cpu_irq(0);
    uint32_t ms = msclock;
    kernel_run(0);
    observe_end(0);
    printf("%s seed %u virtual_ms %u stuck %d host_s %.1f\n", BUILD_NAME, seed, ms, stuck ? 1 : 0,
           host_seconds() - began);
    return 0;
}
