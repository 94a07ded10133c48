// Deadlocks found from the records alone: who holds each lock and fork (the
// task whose wait took it, until its signal), on what each blocked task
// waits, and whether the waits close a cycle; or, with no cycle, everyone
// blocked and nobody asleep. What the model, the panel and the names then say.
#include "live.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Forks 0-4, grants 10-14, the lock 20: each a semaphore of its own.
constexpr int GRANT = 10, MUTEX = 20;
uint64_t addr_of(int obj) { return 0x1000 + 2 * uint64_t(obj); }
uint32_t key_of(int obj) { return 0x5E4D0000u + uint32_t(obj); }

struct Step {
    char op; // T takes, B blocks on, S signals (waking who waits), Z sleeps
    int phil, obj;
};

struct Table {
    Model model;
    LiveWatch watch;
    uint64_t ns = 1000;
    uint32_t ms = 0;
    uint32_t run = 0;
    std::vector<std::vector<int>> waiters = std::vector<std::vector<int>>(32);

    void put(uint8_t kind, uint8_t flags, uint64_t a, uint32_t b = 0, uint32_t c = 0,
             uint32_t d = 0) {
        Event e{};
        e.r = TraceRecord{kind, flags, uint16_t(run), ms, a, b, c, d, 0};
        e.host_ns = ns += 1000;
        model.apply(e);
    }
    explicit Table(int phils) {
        model.listen(&watch);
        put(TR_TASK_CREATED, TRACE_ADOPTED, 0);
        for (int i = 0; i < phils; i++) {
            put(TR_TASK_CREATED, 0, uint32_t(i + 1));
            put(TR_ROLE, TRACE_OBJ_TASK, uint32_t(i + 1), TRACE_ROLE_PHILOSOPHER, uint32_t(i));
        }
        for (int k = 0; k < 5; k++) {
            put(TR_ROLE, TRACE_OBJ_SEM, addr_of(k), TRACE_ROLE_FORK, uint32_t(k), 1);
            put(TR_ROLE, TRACE_OBJ_SEM, addr_of(GRANT + k), TRACE_ROLE_GRANT, uint32_t(k), 0);
        }
        put(TR_ROLE, TRACE_OBJ_SEM, addr_of(MUTEX), TRACE_ROLE_LOCK, uint32_t(-1), 1);
    }
    void run_as(uint32_t key) {
        if (run != key) put(TR_SWITCH, TRACE_SLICE, 0, run, key);
        run = key;
    }
    void apply(const Step &s) {
        uint32_t t = uint32_t(s.phil + 1);
        run_as(t);
        switch (s.op) {
        case 'T':
            put(TR_SEM_WAIT, 0, addr_of(s.obj), 0);
            break;
        case 'B':
            waiters[size_t(s.obj)].push_back(s.phil);
            put(TR_SEM_BLOCK, 0, addr_of(s.obj), key_of(s.obj));
            put(TR_SWITCH, TRACE_BLOCK, key_of(s.obj), t, 0);
            run = 0;
            break;
        case 'S': {
            put(TR_SEM_SIGNAL, 0, addr_of(s.obj), 1);
            auto &w = waiters[size_t(s.obj)];
            uint32_t woken = w.empty() ? TRACE_NOBODY : uint32_t(w.front() + 1);
            if (!w.empty()) w.erase(w.begin());
            put(TR_WAKE, 0, key_of(s.obj), woken);
            break;
        }
        case 'Z':
            put(TR_SWITCH, TRACE_SLEEP, ms + 5000, t, 0);
            run = 0;
            break;
        }
    }
};

// Philosopher i's left fork is fork i - 1, his right fork fork i.
int left(int i) { return (i + 4) % 5; }

std::vector<Step> all_take_left_then_block_right(int upto) {
    std::vector<Step> v;
    for (int i = 0; i < upto; i++) v.push_back({'T', i, left(i)});
    for (int i = 0; i < upto; i++) v.push_back({'B', i, i});
    return v;
}

struct Case {
    const char *name;
    int phils;
    std::vector<Step> steps;
    bool found, cycle;
    const char *shown; // the cycle as the panel and the names give it
};

std::vector<Case> cases() {
    std::vector<Case> v;
    v.push_back({"five in a ring", 5, all_take_left_then_block_right(5), true, true,
                 "1 \u2192 2 \u2192 3 \u2192 4 \u2192 5 \u2192 1"});
    // Closed by the last to block wherever he sits: read from the lowest.
    std::vector<Step> late = {{'T', 2, 1}, {'T', 3, 2}, {'T', 4, 3}, {'T', 0, 4}, {'T', 1, 0},
                              {'B', 0, 0}, {'B', 1, 1}, {'B', 3, 3}, {'B', 4, 4}, {'B', 2, 2}};
    v.push_back({"five in a ring, closed by the third", 5, late, true, true,
                 "1 \u2192 2 \u2192 3 \u2192 4 \u2192 5 \u2192 1"});
    v.push_back({"two that hold what the other waits for",
                 2,
                 {{'T', 0, 0}, {'T', 1, 1}, {'B', 0, 1}, {'B', 1, 0}},
                 true,
                 true,
                 "1 \u2192 2 \u2192 1"});
    // A lock in the cycle is a lock all the same.
    v.push_back({"the mutex and a fork",
                 2,
                 {{'T', 0, MUTEX}, {'T', 1, 3}, {'B', 1, MUTEX}, {'B', 0, 3}},
                 true,
                 true,
                 "1 \u2192 2 \u2192 1"});
    std::vector<Step> open = all_take_left_then_block_right(4);
    open.insert(open.begin() + 4, Step{'T', 4, 3});
    open.push_back({'Z', 4, 0});
    v.push_back({"a chain whose end sleeps", 5, open, false, false, ""});
    std::vector<Step> freed = all_take_left_then_block_right(4);
    freed.insert(freed.begin() + 4, Step{'T', 4, 3});
    freed.push_back({'S', 4, 3}); // philosopher 4 (fourth from 0) is woken
    freed.push_back({'B', 4, 4});
    v.push_back({"a fork given back before the ring closes", 5, freed, false, false, ""});
    std::vector<Step> grants;
    for (int i = 0; i < 5; i++) grants.push_back({'B', i, GRANT + i});
    v.push_back({"all blocked on grants, nobody asleep", 5, grants, true, false, ""});
    std::vector<Step> one_sleeps(grants.begin(), grants.end() - 1);
    one_sleeps.push_back({'Z', 4, 0});
    v.push_back({"four blocked on grants, one asleep", 5, one_sleeps, false, false, ""});
    return v;
}

std::string panel_rows(const PanelText &p) {
    std::string s;
    for (int r = 0; r < PANEL_ROWS; r++) s += p.row_text(r) + "\n";
    return s;
}

TEST(Deadlock, FoundWhenTheWaitsCloseAndOnlyThen) {
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.name);
        Table t(c.phils);
        for (size_t i = 0; i < c.steps.size(); i++) {
            t.ms = uint32_t(10 * (i + 1));
            t.apply(c.steps[i]);
            // Not before the step that closes it.
            if (i + 1 < c.steps.size()) {
                ASSERT_FALSE(t.model.deadlock().found) << "step " << i;
            }
        }
        const Deadlock &d = t.model.deadlock();
        PanelText p;
        LiveClock clock;
        live_render(t.model, t.watch, clock, p);
        std::string shown = panel_rows(p);
        ASSERT_EQ(d.found, c.found);
        if (!c.found) {
            EXPECT_EQ(shown.find("INTERBLOQUEO"), std::string::npos) << shown;
            EXPECT_EQ(shown.find("ATASCO"), std::string::npos) << shown;
            continue;
        }
        EXPECT_EQ(d.cycle, c.cycle);
        EXPECT_EQ(d.at.ms, 10 * c.steps.size());
        EXPECT_EQ(deadlock_cycle(t.model, d), c.shown);
        std::string when = live_seconds(d.at.ms);
        if (c.cycle) {
            EXPECT_NE(shown.find(" INTERBLOQUEO a los " + when + "\n ciclo " + c.shown + "\n"),
                      std::string::npos)
                << shown;
            // Each waits for what the next one holds.
            for (size_t i = 0; i < d.steps.size(); i++)
                EXPECT_EQ(d.steps[i].holder, d.steps[(i + 1) % d.steps.size()].task);
        } else {
            EXPECT_NE(shown.find(" ATASCO a los " + when + "\n todos bloqueados"),
                      std::string::npos)
                << shown;
            EXPECT_EQ(d.steps.size(), 5u);
        }
    }
}

// What each holds and waits for, in the words of the trace's instant and
// the report; and the forks' row from the fork semaphores.
TEST(Deadlock, EachStepSaysWhatItHoldsAndWhatItWaitsFor) {
    Table t(5);
    for (const Step &s : all_take_left_then_block_right(5)) t.apply(s);
    const Deadlock &d = t.model.deadlock();
    ASSERT_TRUE(d.found);
    const char *const want[] = {
        "filosofo 1 tiene tenedor 5-1 y espera tenedor 1-2, que tiene filosofo 2",
        "filosofo 2 tiene tenedor 1-2 y espera tenedor 2-3, que tiene filosofo 3",
        "filosofo 3 tiene tenedor 2-3 y espera tenedor 3-4, que tiene filosofo 4",
        "filosofo 4 tiene tenedor 3-4 y espera tenedor 4-5, que tiene filosofo 5",
        "filosofo 5 tiene tenedor 4-5 y espera tenedor 5-1, que tiene filosofo 1",
    };
    ASSERT_EQ(d.steps.size(), 5u);
    for (size_t i = 0; i < 5; i++) EXPECT_EQ(deadlock_step(t.model, d.steps[i]), want[i]);
    // Fork k is held by philosopher k + 1, who took it as his left one.
    for (int k = 0; k < 5; k++) EXPECT_EQ(t.model.fork_holder(k), (k + 1) % 5);
    PanelText p;
    live_render(t.model, t.watch, LiveClock{}, p);
    EXPECT_NE(panel_rows(p).find("1-2:2  2-3:3  3-4:4  4-5:5  5-1:1"), std::string::npos)
        << panel_rows(p);
}

} // namespace
