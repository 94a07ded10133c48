// The live panel on the real demonstration, ticks raised by hand: after every
// tick, what the panel's rows say is read back and held against what the
// kernel and the protocol hold at that moment, read with interrupts
// disabled: the ready ring from its head with the running task marked, each
// sleeper's wake time, each blocked task's key, the semaphores' values or
// the mailboxes' lengths, the philosophers' states, meals and hunger, who
// holds each fork, the clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "feed.h"
#include "kernel.h"
#include "live.h"
#include "machine.h"
#include "protocol.h"
#include "random.h"
#include "settings.h"
#include "state.h"

#if !TOVRA_MAILBOX
extern uint16_t mutex;
extern uint16_t philsem[PHILOSOPHERS];
#endif

namespace {

const int TICKS = 3000;
// Looking up an unregistered key with operator[] inserts an empty name, so check_ring then
// compares that task's row against "".
std::map<uint32_t, std::string> names; // task key to its name

// What the protocol showed, followed at each redraw inside the lock.
struct Seen {
    int16_t state = THINKING;
    uint32_t since = 0;
    uint64_t meals = 0;
    // Covers completed waits; check_philosophers adds the one still in progress.
    uint32_t hunger_max = 0;
} seen[PHILOSOPHERS];

void on_redraw() {
    for (int i = 0; i < PHILOSOPHERS; i++) {
        Seen &s = seen[i];
        if (state[i] == s.state) continue;
        // Runs before state and since are overwritten below: hungry since 1000 and leaving that
        // state at 1330 gives a wait of 330.
        if (s.state == HUNGRY) s.hunger_max = std::max(s.hunger_max, msclock - s.since);
        s.meals += state[i] == EATING;
        s.state = state[i];
        s.since = msclock;
    }
}

// "12,345 s" as milliseconds.
uint32_t ms_of(const std::string &s) {
    // The digits after the comma are read as a whole number of milliseconds, so there must be
    // three: "0,055 s" gives 55, while "0,5 s" would give 5.
    unsigned whole = 0, part = 0;
    EXPECT_EQ(sscanf(s.c_str(), "%u,%u", &whole, &part), 2) << s;
    return whole * 1000 + part;
}

double tenths_of(const std::string &s) {
    std::string t = s;
    std::replace(t.begin(), t.end(), ',', '.');
    return std::stod(t);
}

std::string trim(const std::string &s) {
    size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

std::vector<std::string> words(const std::string &s) {
    std::istringstream in(s);
    std::vector<std::string> w;
    for (std::string x; in >> x;) w.push_back(x);
    return w;
}

int row_of(const PanelText &p, const std::string &start) {
    for (int r = 0; r < PANEL_ROWS; r++)
        if (p.row_text(r).rfind(start, 0) == 0) return r;
    // The caller carries on with row 0 after this failure, so further mismatches in the same check
    // may merely follow from it.
    ADD_FAILURE() << "no row begins with " << start;
    return 0;
}

const std::string MARK = "\u25BA";

// The ready ring's rows: "►name  state" for the running task.
void check_ring(const PanelText &p) {
    int row = row_of(p, "anillo de tareas") + 1;
    Task *h = readyq.first(), *cur = readyq.current();
    for (Task *t = h; t; t = t->getnext() == h ? nullptr : t->getnext(), row++) {
        std::string line = p.row_text(row);
        bool marked = line.rfind(MARK, 0) == 0;
        std::string rest = line.substr(marked ? MARK.size() : 1);
        EXPECT_EQ(marked, t == cur) << line;
        EXPECT_EQ(trim(rest.substr(0, 11)), names[t->getkey()]) << line;
        std::string st = rest.size() > 12 ? rest.substr(12) : "";
        switch (t->tcb().tstate) {
        case T_RUNNING:
            EXPECT_EQ(st, "ejecuta") << line;
            break;
        case T_READY:
            EXPECT_EQ(st, "lista") << line;
            break;
        case T_SLEEPING:
            ASSERT_EQ(st.rfind("duerme hasta ", 0), 0u) << line;
            EXPECT_EQ(ms_of(st.substr(13)), t->tcb().wake) << line;
            break;
        default:
            ADD_FAILURE() << "state " << t->tcb().tstate << " in the ring: " << line;
        }
    }
    EXPECT_EQ(p.row_text(row).rfind("bloqueadas", 0), 0u) << "a task too many: " << p.row_text(row);
}

// The key a philosopher waits under: in the mailbox build its id, -1 the
// lock and i the grant of philosopher i; in the semaphore build a key of the
// kernel's own, shared by the lock's waiters only, as each grant has one.
void check_blocked(const PanelText &p) {
    int row = row_of(p, "bloqueadas") + 1;
    std::map<uint32_t, std::string> what_of_key;
    // Unlike the ring, this queue ends in a null link. While a task is blocked, getkey() gives the
    // key it waits under and getsavedkey() the one that names it.
    for (Task *t = blockedq.first(); t; t = t->getnext(), row++) {
        std::string line = p.row_text(row), name = names[t->getsavedkey()];
        ASSERT_EQ(line.rfind(" " + name, 0), 0u) << line;
        std::vector<std::string> w = words(line.substr(13));
        ASSERT_GE(w.size(), 2u) << line;
        // Taken by position because the description may hold spaces: the key starts at 13 and two
        // blanks follow it, so a key of "-1" puts the text at 17.
        std::string what = line.substr(13 + w[0].size() + 2);
#if TOVRA_MAILBOX
        int32_t id = int32_t(t->getkey());
        EXPECT_EQ(w[0], std::to_string(id)) << line;
        EXPECT_EQ(what, id < 0 ? "buzón mutex" : "buzón filosofo " + std::to_string(id + 1))
            << line;
#else
        char key[16];
        snprintf(key, sizeof key, "0x%08x", t->getkey());
        EXPECT_EQ(w[0], key) << line;
        EXPECT_TRUE(what == "mutex" || what == name) << line;
        // emplace leaves an existing entry alone, so fresh is false for a second waiter under the
        // same key. Both must then be waiting for the mutex; two tasks sharing a grant's key would
        // fail.
        auto [it, fresh] = what_of_key.emplace(t->getkey(), what);
        if (!fresh) {
            EXPECT_TRUE(it->second == what && what == "mutex") << line;
        }
#endif
    }
    if (!blockedq.first()) {
        EXPECT_EQ(p.row_text(row), " ninguna");
    }
}

void check_objects(const PanelText &p) {
    int row = row_of(p, TOVRA_MAILBOX ? "buzones" : "semáforos");
    std::vector<std::string> first = words(p.row_text(row)), grants = words(p.row_text(row + 1));
    ASSERT_EQ(grants.size(), 2u + PHILOSOPHERS) << p.row_text(row + 1);
    for (int i = 0; i < PHILOSOPHERS; i++) {
#if TOVRA_MAILBOX
        Mailbox *mb = mboxes.find(uint32_t(i));
        long held = mb ? mb->messages().count() : 0;
#else
        long held = philsem[i];
#endif
        EXPECT_EQ(grants[2 + i], std::to_string(held)) << "grant " << i;
    }
#if TOVRA_MAILBOX
    Mailbox *lock = mboxes.find(uint32_t(-1));
    EXPECT_EQ(first,
              (std::vector<std::string>{"buzones,", "mensajes:", "-1", "(mutex)",
                                        std::to_string(lock ? lock->messages().count() : 0)}));
#else
    EXPECT_EQ(first,
              (std::vector<std::string>{"semáforos,", "valor:", "mutex", std::to_string(mutex)}));
#endif
}

// Fork k lies between philosophers k and k + 1, and an eater holds his two.
void check_philosophers(const PanelText &p) {
    // Both tables are indexed by state[i], so their order must follow the numeric values of
    // THINKING, HUNGRY and EATING.
    const char *const STATES[] = {"pensando", "hambriento", "comiendo"};
    const uint8_t COLOURS[] = {0x70, 0x20, 0x40};
    int row = row_of(p, "filósofos") + 1;
    for (int i = 0; i < PHILOSOPHERS; i++) {
        const Seen &s = seen[i];
        std::vector<std::string> w = words(p.row_text(row + i));
        ASSERT_EQ(w.size(), 5u) << p.row_text(row + i);
        EXPECT_EQ(w[1], STATES[state[i]]);
        EXPECT_EQ(p.attr(row + i, 2), COLOURS[state[i]]);
        EXPECT_EQ(w[2], std::to_string(s.meals));
        uint32_t now = state[i] == HUNGRY ? msclock - s.since : 0;
        if (state[i] == HUNGRY) {
            // The margin accepts rounding to one decimal, at most 0.05 s off, plus a little slack:
            // 1330 ms may read 1,3, but 1390 ms cut down to 1,3 would fail.
            EXPECT_NEAR(tenths_of(w[3]), now / 1000.0, 0.051) << p.row_text(row + i);
        } else {
            EXPECT_EQ(w[3], "-");
        }
        // A wait in progress counts as soon as it passes the record: with a maximum of 330 and 500
        // ms waited so far, the row must show 0,5.
        EXPECT_NEAR(tenths_of(w[4]), std::max(s.hunger_max, now) / 1000.0, 0.051);
    }
    std::vector<std::string> forks = words(p.row_text(row_of(p, "tenedores") + 1));
    ASSERT_EQ(forks.size(), size_t(PHILOSOPHERS));
    for (int k = 0; k < PHILOSOPHERS; k++) {
        // The index wraps, so fork 4 lies between philosophers 4 and 0. When philosopher 0 eats,
        // the row shows "1-2:1" and "5-1:1", numbered from one.
        int holder = state[k] == EATING ? k : state[(k + 1) % 5] == EATING ? (k + 1) % 5 : -1;
        std::string want = std::to_string(k + 1) + "-" + std::to_string((k + 1) % 5 + 1) + ":" +
                           (holder < 0 ? "-" : std::to_string(holder + 1));
        EXPECT_EQ(forks[k], want);
    }
}

void check_clock(const PanelText &p, long ticks) {
    std::vector<std::string> head = words(p.row_text(0)), figures = words(p.row_text(1));
    ASSERT_GE(head.size(), 4u);
    EXPECT_EQ(ms_of(head[1]), msclock);
    EXPECT_EQ(head[3], "x1");
    ASSERT_GE(figures.size(), 2u);
    EXPECT_EQ(figures[1], std::to_string(ticks));
}

TEST(LivePanel, ShowsWhatTheKernelHoldsAfterEveryTick) {
    ASSERT_TRUE(pc_trace_start(1 << 14));
    Model model;
    LiveWatch watch;
    model.listen(&watch);
    char prog[] = "tovra", word[] = "-t";
    char *argv[] = {prog, word, nullptr};
    read_option(2, argv);
    redraw_observer = on_redraw;
    seed_random_with(99);
    // Set before the kernel starts, so that ticks come from cpu_irq alone and check_clock can
    // compare the panel's count with the loop's.
    pc_timer_manual(true);
    kernel_run(1);
    names[0] = "principal";
    for (int16_t i = 0; i < PHILOSOPHERS; i++) {
        int32_t key = task_create(philosopher, static_cast<uint32_t>(int32_t{i}));
        trace_role(TRACE_OBJ_TASK, static_cast<uint32_t>(key), TRACE_ROLE_PHILOSOPHER, i);
        names[uint32_t(key)] = "filosofo " + std::to_string(i + 1);
    }
    tell_roles();
#if TOVRA_MAILBOX
    // The message in mailbox -1 is the free lock: a philosopher who receives there while it is
    // empty blocks.
    mbox_send(static_cast<uint32_t>(-1), 0);
#endif
    uint64_t meals = 0;
    // Stops at the first tick with a failure, so one fault is not reported again for the rest of
    // the run.
    for (long ticks = 1; ticks <= TICKS && !HasFailure(); ticks++) {
        cpu_irq(0);
        // The panel is drawn from the model, so this tick's records must be applied before
        // rendering or the rows would lag behind the kernel.
        feed(model);
        PanelText p;
        live_render(model, watch, LiveClock{}, p);
        // Keeps the kernel's queues, semaphores and clock still while the checks walk them and
        // compare them with the rendered text.
        cpu_cli();
        check_clock(p, ticks);
        check_ring(p);
        check_blocked(p);
        check_objects(p);
        check_philosophers(p);
        cpu_sti();
    }
    kernel_run(0);
    for (const Seen &s : seen) meals += s.meals;
    EXPECT_GT(meals, 20u) << "the run showed too little to be checked";
}

} // namespace
