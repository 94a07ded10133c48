// Many state changes of the real demonstration's five philosophers, checked
// at every redraw inside their lock: neighbours never eat together, everyone
// eats, nobody waits for ever, every pause lasts what it should.
//
// Two clocks: ticks raised by the main task by hand (deterministic, no
// preemption inside a critical section), and the host timer at a fast virtual
// speed (preemption anywhere).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "kernel.h"
#include "machine.h"
#include "pc.h"
#include "protocol.h"
#include "random.h"
#include "settings.h"
#include "state.h"

namespace {

const int CHANGES = 100000;

struct Watch {
    int16_t last[5];
    uint32_t since[5];    // msclock at the last change of each philosopher
    bool self_granted[5]; // went from thinking straight to eating
    long changes, meals[5];
    uint32_t min_think, max_think, min_eat, max_eat, max_hungry;
    bool neighbours_ate;
} w;

void note(int i, uint32_t now) {
    uint32_t d = now - w.since[i];
    switch (w.last[i]) {
    case THINKING:
        w.min_think = std::min(w.min_think, d), w.max_think = std::max(w.max_think, d);
        break;
    case EATING:
        // A neighbour's grant may wake the eater before that neighbour redraws,
        // so only a meal granted in the eater's own redraw has a sure start.
        if (w.self_granted[i]) w.min_eat = std::min(w.min_eat, d);
        w.max_eat = std::max(w.max_eat, d);
        break;
    case HUNGRY:
        w.max_hungry = std::max(w.max_hungry, d);
        break;
    }
    if (state[i] == EATING) w.meals[i]++;
    w.self_granted[i] = w.last[i] == THINKING && state[i] == EATING;
    w.since[i] = now;
    w.last[i] = state[i];
    w.changes++;
}

// Inside the philosophers' lock.
void observe() {
    uint32_t now = msclock;
    for (int i = 0; i < 5; i++) {
        if (state[i] == EATING && state[(i + 1) % 5] == EATING) w.neighbours_ate = true;
        if (state[i] != w.last[i]) note(i, now);
    }
}

void run(bool manual) {
    memset(&w, 0, sizeof w);
    w.min_think = w.min_eat = UINT32_MAX;
    char prog[] = "tovra", word[] = "-t";
    char *argv[] = {prog, word, nullptr};
    read_option(2, argv);
    redraw_observer = observe;
    seed_random_with(12345);
    pc_timer_manual(manual);
    if (!manual) pc_set_speed(2000);
    kernel_run(1);
    for (int16_t i = 0; i < 5; i++) task_create(philosopher, static_cast<uint32_t>(int32_t{i}));
#if TOVRA_MAILBOX
    mbox_send(static_cast<uint32_t>(-1), 0);
#endif
    while (w.changes < CHANGES) manual ? cpu_irq(0) : cpu_idle();
    kernel_run(0);
}

void check(bool manual) {
    EXPECT_FALSE(w.neighbours_ate);
    EXPECT_GE(w.changes, CHANGES);
    for (int i = 0; i < 5; i++) EXPECT_GT(w.meals[i], CHANGES / 30) << "philosopher " << i;
    // A pause of ms lasts more than ms on msclock.
    EXPECT_GE(w.min_think, 500u);
    EXPECT_GE(w.min_eat, 500u);
    if (manual) {
        // Nobody is preempted inside the lock, so above the pause there is only
        // the scheduler's walk round the six tasks: a few ticks.
        const uint32_t WALK = 6 * 55;
        EXPECT_LT(w.max_think, 4500u + WALK);
        EXPECT_LT(w.max_eat, 2500u + WALK);
    }
    // Under preemption a woken waiter may lose the lock again and again, so
    // the end of a pause has no bound of its own; hunger still must end.
    EXPECT_LT(w.max_hungry, 60000u) << "someone waited a virtual minute";
    printf("changes %ld; think %u-%u ms, eat %u-%u ms, longest hunger %u ms\n", w.changes,
           w.min_think, w.max_think, w.min_eat, w.max_eat, w.max_hungry);
}

// A kernel starts once per process; CTest runs each test in a process of its own.
TEST(LongRun, ManualTicks) {
    run(true);
    check(true);
}

TEST(LongRun, HostTimerFast) {
    run(false);
    check(false);
}

} // namespace
