// Three bare tasks preempted by the real host timer at about 5 kHz, some of
// them also yielding with the flag clear, as the kernel will.
#include "machine.h"
#include "pc.h"

#include <atomic>
#include <cfenv>
#include <csignal>
#include <ctime>
#include <gtest/gtest.h>
#include <pthread.h>

namespace {

constexpr int TASKS = 4; // the test body is task 0
constexpr uint32_t STACK = 64 * 1024;

struct Task {
    void *sp = nullptr;
    volatile uint64_t count = 0;
    volatile uint64_t yields = 0;
    volatile uint64_t flag_clear = 0;  // loop found the flag clear
    volatile uint64_t wrong_round = 0; // x87 or SSE rounding not its own
    volatile uint64_t yield_flag = 0;  // came back from a yield with the flag set
    volatile uint64_t masked = 0;      // ran with an IRQ signal blocked on the host
};
Task tasks[TASKS];
int cur = 0;
volatile bool yield_req = false;
volatile uint64_t ticks = 0;

void *round_robin(void *sp) {
    tasks[cur].sp = sp;
    cur = (cur + 1) % TASKS;
    return tasks[cur].sp;
}

void timer_handler() {
    if (yield_req)
        yield_req = false;
    else
        ++ticks;
    cpu_switch(round_robin);
}

void yield(Task &t) {
    cpu_cli();
    yield_req = true;
    cpu_int(timer_handler);
    if (cpu_if()) ++t.yield_flag;
    ++t.yields;
    cpu_sti();
}

const int modes[TASKS] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};

bool irq_signals_blocked() {
    sigset_t now;
    pthread_sigmask(SIG_BLOCK, nullptr, &now);
    return sigismember(&now, pc_irq_signal(0)) || sigismember(&now, pc_irq_signal(1));
}

// One step of a task's loop: count, and check what preemption must keep.
void step(int i, double ref) {
    Task &t = tasks[i];
    ++t.count;
    if (!cpu_if()) ++t.flag_clear;
    volatile double one = 1.0, three = 3.0;
    if (fegetround() != modes[i] || one / three != ref) ++t.wrong_round;
    if (t.count % 4096 == 0 && irq_signals_blocked()) ++t.masked;
    if (i >= 2 && t.count % (i == 2 ? 5000 : 777) == 0) yield(t);
}

double third() {
    volatile double one = 1.0, three = 3.0;
    return one / three;
}

void task_body(uint32_t i) {
    fesetround(modes[i]);
    double ref = third();
    for (;;) step(int(i), ref);
}

void never_exits() { ADD_FAILURE() << "a task returned"; }

double now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

TEST(Preemption, RoundRobinTasksAllProgressWithTheirOwnFlagAndRounding) {
    void *stacks[TASKS] = {};
    for (int i = 1; i < TASKS; ++i) {
        stacks[i] = cpu_stack_alloc(STACK);
        ASSERT_NE(stacks[i], nullptr);
        tasks[i].sp = cpu_initframe(static_cast<char *>(stacks[i]) + STACK, task_body, uint32_t(i),
                                    never_exits);
    }
    pc_timer_manual(false);
    pc_set_speed(275); // count 65535 at 275 times the clock: about 5 kHz
    cpu_cli();
    isr_t old = dos_getvect(0x08);
    dos_setvect(0x08, timer_handler);
    port_out(0x43, 0x34);
    port_out(0x40, 0xFF);
    port_out(0x40, 0xFF);
    cpu_sti();

    // Three seconds, and on a busy host as long as the checks below need,
    // two minutes at most.
    auto enough = [] {
        for (const Task &t : tasks)
            if (t.count <= 1000) return false;
        return ticks > 1000 && tasks[2].yields > 0 && tasks[3].yields > 0;
    };
    fesetround(modes[0]);
    double ref = third(), start = now();
    while ((now() - start < 3.0 || !enough()) && now() - start < 120.0) step(0, ref);

    cpu_cli();
    pc_timer_manual(true);
    dos_setvect(0x08, old);
    cpu_sti();
    fesetround(FE_TONEAREST);

    EXPECT_GT(ticks, 1000u) << "the host timer hardly ran";
    for (int i = 0; i < TASKS; ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(tasks[i].count, 1000u);
        EXPECT_EQ(tasks[i].flag_clear, 0u) << "resumed from preemption with the flag clear";
        EXPECT_EQ(tasks[i].wrong_round, 0u);
        EXPECT_EQ(tasks[i].yield_flag, 0u) << "resumed from a yield with the flag set";
        EXPECT_EQ(tasks[i].masked, 0u) << "a task ran with the host signals blocked";
    }
    EXPECT_GT(tasks[2].yields, 0u);
    EXPECT_GT(tasks[3].yields, 0u);
    for (int i = 1; i < TASKS; ++i) cpu_stack_free(stacks[i], STACK);
}

} // namespace
