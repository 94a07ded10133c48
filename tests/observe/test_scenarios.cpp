// Small kernel scenarios with ticks raised by hand, and the exact records
// each leaves on the trace port; the model read back from them must hold the
// kernel's own ready ring, blocked queue and running task.
#include "kinternal.h"
#include "kit.h"
#include "observe.h"
#include "panel.h"

#include <cstdio>

namespace {

uint16_t shared = 1; // a semaphore, "S" in the expected records

void replace_all(std::string &s, const std::string &from, const std::string &to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

std::vector<std::string> records(Model &model) {
    std::vector<PcTraceEntry> got(4096);
    got.resize(pc_trace_drain(got.data(), got.size()));
    char addr[8];
    snprintf(addr, sizeof addr, "%04x", unsigned(reinterpret_cast<uintptr_t>(&shared) & 0xFFFF));
    std::vector<std::string> lines;
    for (const PcTraceEntry &entry : got) {
        Event e;
        EXPECT_TRUE(decode(entry, &e));
        model.apply(e);
        std::string line = describe(e);
        replace_all(line, addr, "S");
        lines.push_back(line);
    }
    // A semaphore's wait key is the kernel's own choice: the first one seen is
    // "K", so that a block and its wake must still name the same key.
    for (const std::string &line : lines)
        if (size_t at = line.find("0x5e4d"); at != std::string::npos) {
            std::string key = line.substr(at, 10);
            for (std::string &l : lines) replace_all(l, key, "K");
            break;
        }
    return lines;
}

void park() {
    cpu_cli();
    task_block(0xB10C); // out of the way for good
}

// ---- The tasks of the scenarios.
void holder(uint32_t) {
    sem_wait(&shared);
    tick(); // preempted while it holds the unit
    sem_signal(&shared);
}
void waiter(uint32_t) {
    sem_wait(&shared); // finds 0 and blocks
    sem_signal(&shared);
}
void producer(uint32_t) {
    mbox_send(7, 11);
    mbox_peek(7);
    mbox_send(7, 22);
}
void consumer(uint32_t) {
    mbox_receive(7); // no mailbox 7 yet: blocks
    mbox_receive(7);
}
void sleeper(uint32_t) { task_sleep(100); }
void yielder(uint32_t) {
    cpu_cli();
    task_switch_as(T_RUNNING); // gives the processor up with nothing to wait for
    cpu_sti();
}
void receiver(uint32_t) {
    mbox_receive(5);
    park();
}
void parker(uint32_t) { park(); }

struct Scenario {
    const char *name;
    void (*body)();
    std::vector<std::string> want;
};

const Scenario SCENARIOS[] = {
    {"TwoTasksShareASemaphore",
     [] {
         task_create(holder, 0);
         task_create(waiter, 0);
         tick();
         tick();
     },
     {"task_created 1", "task_created 2", "tick 55", "switch 0->1 rodaja", "sem_wait S 0",
      "tick 110", "switch 1->2 rodaja", "sem_block S", "switch 2->0 bloquea K", "tick 165",
      "switch 0->1 rodaja", "sem_signal S 1", "wake K 2", "switch 1->2 termina", "sem_wait S 0",
      "sem_signal S 1", "switch 2->0 termina"}},
    {"MailboxProducerAndConsumer",
     [] {
         task_create(consumer, 0);
         task_create(producer, 0);
         tick();
     },
     {"task_created 1", "task_created 2", "tick 55", "switch 0->1 rodaja", "switch 1->2 bloquea 7",
      "mbox_created 7", "wake 7 1", "mbox_send 7 n=1 v=11 err=0", "mbox_peek 7 n=1 v=11 err=0",
      "wake 7 nadie", "mbox_send 7 n=2 v=22 err=0", "switch 2->1 termina",
      "mbox_receive 7 n=1 v=11 err=0", "mbox_deleted 7", "mbox_receive 7 n=0 v=22 err=0",
      "switch 1->0 termina"}},
    {"ASleeperWakesAfterItsTime",
     [] {
         task_create(sleeper, 0);
         for (int i = 0; i < 3; ++i) tick();
     },
     {"task_created 1", "tick 55", "switch 0->1 rodaja", "switch 1->0 duerme 155", "tick 110",
      "switch 0->0 rodaja", "tick 165", "switch 0->1 rodaja", "switch 1->0 termina"}},
    {"ATaskYieldsThenEnds",
     [] {
         task_create(yielder, 0);
         tick();
         tick();
     },
     {"task_created 1", "tick 55", "switch 0->1 rodaja", "switch 1->0 cede", "tick 110",
      "switch 0->1 rodaja", "switch 1->0 termina"}},
    {"WokenTaskGoesToTheRingsEnd",
     [] {
         task_create(receiver, 0);
         task_create(parker, 0);
         tick();
         mbox_send(5, 1);
         tick();
     },
     {"task_created 1", "task_created 2", "tick 55", "switch 0->1 rodaja", "switch 1->2 bloquea 5",
      "switch 2->0 bloquea 45324", "mbox_created 5", "wake 5 1", "mbox_send 5 n=1 v=1 err=0",
      "tick 110", "switch 0->1 rodaja", "mbox_deleted 5", "mbox_receive 5 n=0 v=1 err=0",
      "switch 1->0 bloquea 45324"}},
    {"TheDemonstrationsOwnRecords",
     [] {
         trace_role_sem(&shared, TRACE_ROLE_LOCK, -1);
         trace_role(TRACE_OBJ_TASK, 0, TRACE_ROLE_PHILOSOPHER, 2);
         trace_phil(2, 1);
         trace_halt(true);
         tick();
         trace_halt(false);
         trace_mark(42);
     },
     {"role sem S 2 -1 1", "role task 0 1 2 0", "phil 2 1", "halt entra", "tick 55",
      "switch 0->0 rodaja", "halt sale", "mark 42"}},
};

void PrintTo(const Scenario &s, std::ostream *os) { *os << s.name; }

const Scenario *current = nullptr;

void run_current() {
    ASSERT_TRUE(pc_trace_start(4096));
    kernel_run(1);
    current->body();
    Model model;
    std::vector<std::string> got = records(model);
    std::vector<std::string> want = {"task_created 0 adoptada"};
    want.insert(want.end(), current->want.begin(), current->want.end());
    EXPECT_EQ(got, want);
    EXPECT_EQ(model.ring(), ring_keys()) << "the ready ring, from its head";
    std::vector<uint32_t> blocked;
    for (auto [key, own] : blocked_keys()) blocked.push_back(own);
    EXPECT_EQ(model.blocked(), blocked);
    EXPECT_EQ(model.running(), running_key());
    EXPECT_EQ(model.lost, 0u);
}

class Scenarios : public ::testing::TestWithParam<Scenario> {};

TEST_P(Scenarios, LeaveExactlyTheseRecords) {
    current = &GetParam();
    run_fresh(run_current);
}

INSTANTIATE_TEST_SUITE_P(Kernel, Scenarios, ::testing::ValuesIn(SCENARIOS),
                         [](const ::testing::TestParamInfo<Scenario> &i) { return i.param.name; });

// Every record as the trace file keeps it, field by field, for the hooks whose
// fields are not all plain numbers: signs, ids that are negative numbers, an
// address, a text in pieces. A trace file written before must read the same.
struct RawCase {
    const char *name;
    void (*body)();
    std::vector<std::string> want; // [kind,flags,task,msclock,a,b,c,d]; "S" the semaphore
};

const RawCase RAW_CASES[] = {
    {"Tick", [] { tick(); }, {"[1,0,0,55,0,0,0,0]", "[2,1,0,55,0,0,0,0]"}},
    {"Phil", [] { trace_phil(4, 2); }, {"[14,0,0,0,4,2,0,0]"}},
    {"RoleOfASemaphore",
     [] {
         trace_role_sem(&shared, TRACE_ROLE_LOCK, -1);
         trace_role_sem(&shared, TRACE_ROLE_FORK, 4);
     },
     {"[15,2,0,0,S,2,4294967295,1]", "[15,2,0,0,S,4,4,1]"}},
    {"RoleOfATask",
     [] { trace_role(TRACE_OBJ_TASK, 7, TRACE_ROLE_PHILOSOPHER, 0); },
     {"[15,1,0,0,7,1,0,0]"}},
    {"RoleOfAMailboxWithItsLength",
     [] {
         trace_role(TRACE_OBJ_MBOX, uint32_t(-1), TRACE_ROLE_LOCK, -1);
         mbox_send(9, 1);
         mbox_send(9, 2);
         trace_role(TRACE_OBJ_MBOX, 9, TRACE_ROLE_GRANT, 3);
     },
     {"[15,3,0,0,4294967295,2,4294967295,0]", "[10,0,0,0,9,0,0,0]", "[3,0,0,0,9,65535,0,0]",
      "[7,0,0,0,9,1,1,0]", "[3,0,0,0,9,65535,0,0]", "[7,0,0,0,9,2,2,0]", "[15,3,0,0,9,3,3,2]"}},
    {"TextsInPieces",
     [] {
         trace_text(TRACE_TEXT_PICTURE, "filo1.pcx");
         trace_text(TRACE_TEXT_BANNER, "un rotulo de veinte!");
     },
     {"[17,1,0,0,7165277797004110182,120,0,0]",
      "[17,2,0,0,7815280750376283765,1701060719,1768257056,0]", "[17,2,0,0,560297070,0,0,1]"}},
    {"DisplayAndDrawn",
     [] {
         trace_display(true);
         trace_display(false);
         trace_drawn(TRACE_DRAWN_BANNER, -3);
         trace_drawn(TRACE_DRAWN_CAPTION, 2);
     },
     {"[18,1,0,0,0,0,0,0]", "[18,0,0,0,0,0,0,0]", "[19,1,0,0,4294967293,0,0,0]",
      "[19,2,0,0,2,0,0,0]"}},
    {"HaltAndMark",
     [] {
         trace_halt(true);
         trace_halt(false);
         trace_mark(0x123456789abcdef0);
     },
     {"[13,3,0,0,0,0,0,0]", "[13,2,0,0,0,0,0,0]", "[16,0,0,0,1311768467463790320,0,0,0]"}},
};

void PrintTo(const RawCase &c, std::ostream *os) { *os << c.name; }

const RawCase *raw_current = nullptr;

void run_raw() {
    ASSERT_TRUE(pc_trace_start(4096));
    kernel_run(1);
    raw_current->body();
    std::vector<PcTraceEntry> got(4096);
    got.resize(pc_trace_drain(got.data(), got.size()));
    std::string addr = std::to_string(reinterpret_cast<uintptr_t>(&shared));
    std::vector<std::string> lines;
    for (size_t i = 1; i < got.size(); ++i) { // past the main task's own creation
        Event e;
        ASSERT_TRUE(decode(got[i], &e));
        const TraceRecord &r = e.r;
        std::string line = "[" + std::to_string(r.kind) + "," + std::to_string(r.flags) + "," +
                           std::to_string(r.task) + "," + std::to_string(r.msclock) + "," +
                           std::to_string(r.a) + "," + std::to_string(r.b) + "," +
                           std::to_string(r.c) + "," + std::to_string(r.d) + "]";
        replace_all(line, "," + addr + ",", ",S,");
        lines.push_back(line);
    }
    EXPECT_EQ(lines, raw_current->want);
}

class RawRecords : public ::testing::TestWithParam<RawCase> {};

TEST_P(RawRecords, KeepTheirFields) {
    raw_current = &GetParam();
    run_fresh(run_raw);
}

INSTANTIATE_TEST_SUITE_P(Hooks, RawRecords, ::testing::ValuesIn(RAW_CASES),
                         [](const ::testing::TestParamInfo<RawCase> &i) { return i.param.name; });

// With no trace port the hooks record nothing and the kernel runs as before.
void without_port() {
    kernel_run(1);
    task_create(holder, 0);
    task_create(waiter, 0);
    tick();
    tick();
    EXPECT_EQ(trace_state, 0) << "the port was asked once and found absent";
    EXPECT_EQ(pc_trace_written(), 0u);
    EXPECT_EQ(shared, 1);
    EXPECT_EQ(ring_keys(), std::vector<uint32_t>{0});
}

TEST(Scenarios, NoPortNoRecords) { run_fresh(without_port); }

// Recorded for the panel alone, with no file: the front end's fills come
// from the session's model, and only when something changed.
void panel_session() {
    ASSERT_FALSE(observe_start(nullptr, nullptr, false)) << "nothing to do";
    ASSERT_TRUE(observe_start(nullptr, nullptr, true));
    kernel_run(1);
    task_create(sleeper, 0);
    task_create(receiver, 0);
    task_create(parker, 0);
    tick();
    ASSERT_TRUE(observe_sync());
    PanelText p;
    uint64_t version = 0;
    ASSERT_TRUE(panel_fill(p, &version, pc_trace_written()));
    std::vector<std::string> rows;
    for (int r = 4; r < 9; r++) rows.push_back(p.row_text(r));
    std::vector<std::string> want = {
        "\u25BAprincipal   ejecuta", " tarea 1     duerme hasta 0,155 s",
        "bloqueadas: clave, qué esperan", " tarea 2     5  ?", " tarea 3     45324  ?"};
    EXPECT_EQ(rows, want);
    EXPECT_FALSE(panel_fill(p, &version, pc_trace_written())) << "filled again with nothing new";
    pc_clock_pause(true);
    ASSERT_TRUE(panel_fill(p, &version, pc_trace_written()));
    EXPECT_NE(p.row_text(0).find("en pausa"), std::string::npos) << p.row_text(0);
    // Held at an instant, the panel is of it, whatever was reported since;
    // whole only once the lock that box 5 now stands for is free.
    trace_role(TRACE_OBJ_MBOX, 5, TRACE_ROLE_LOCK, -1);
    panel_hold(true);
    uint64_t before = pc_trace_written();
    mbox_send(5, 1);
    uint64_t after = pc_trace_written();
    ASSERT_GT(after, before);
    const struct {
        uint64_t upto;
        const char *row6;
        bool whole;
    } instants[] = {{before, "bloqueadas: clave, qué esperan", false},
                    {after, " tarea 2     lista", true}};
    for (const auto &at : instants) {
        bool whole = !at.whole;
        version = 0;
        ASSERT_TRUE(panel_fill(p, &version, at.upto, &whole));
        EXPECT_EQ(p.row_text(6), at.row6) << at.upto;
        EXPECT_EQ(whole, at.whole) << at.upto;
    }
    panel_hold(false);
    EXPECT_EQ(p.row_text(8), " tarea 3     45324  ?");
    observe_end(0);
}

TEST(Scenarios, PanelFromASessionWithNoFiles) { run_fresh(panel_session); }

} // namespace
