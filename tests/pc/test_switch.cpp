// Stack switching between bare stacks, without a timer.
#include "machine.h"
#include "pc.h"

#include <cfenv>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr uint32_t STACK = 64 * 1024;
void *main_sp, *task_sp;
bool in_task = false;
std::vector<int> log;

void *to_other(void *sp) {
    void *next = in_task ? main_sp : task_sp;
    (in_task ? task_sp : main_sp) = sp;
    in_task = !in_task;
    return next;
}

void yield() {
    cpu_cli();
    cpu_switch(to_other);
}

uint32_t seen_arg;
bool seen_flag;
uintptr_t seen_align;
void exit_fn() {
    log.push_back(99);
    for (;;) yield();
}

void entry(uint32_t arg) {
    seen_arg = arg;
    seen_flag = cpu_if();
    seen_align = reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) % 16;
    log.push_back(1);
    yield();
    log.push_back(cpu_if() ? 3 : 2); // resumed with the flag it switched with
    cpu_sti();
}

TEST(Switch, FirstSwitchStartsEntryWithArgumentFlagAndExit) {
    pc_timer_manual(true);
    void *base = cpu_stack_alloc(STACK);
    ASSERT_NE(base, nullptr);
    task_sp = cpu_initframe(static_cast<char *>(base) + STACK, entry, 0xDEADBEEF, exit_fn);
    log.clear();
    yield();
    EXPECT_EQ(seen_arg, 0xDEADBEEFu);
    EXPECT_TRUE(seen_flag);
    EXPECT_EQ(seen_align, 0u);
    EXPECT_FALSE(cpu_if());
    log.push_back(10);
    yield();
    EXPECT_EQ(log, (std::vector<int>{1, 10, 2, 99}));
    cpu_sti();
    cpu_stack_free(base, STACK);
}

int other_round = 0;
void rounding_task(uint32_t) {
    for (;;) {
        fesetround(FE_UPWARD);
        yield();
        other_round = fegetround();
    }
}

TEST(Switch, EachStackKeepsItsOwnRoundingMode) {
    pc_timer_manual(true);
    void *base = cpu_stack_alloc(STACK);
    ASSERT_NE(base, nullptr);
    in_task = false;
    task_sp = cpu_initframe(static_cast<char *>(base) + STACK, rounding_task, 0, exit_fn);
    fesetround(FE_TOWARDZERO);
    for (int i = 0; i < 3; ++i) {
        yield();
        EXPECT_EQ(fegetround(), FE_TOWARDZERO);
        volatile double third = 1.0, three = 3.0;
        EXPECT_EQ(third / three, 0.33333333333333331) << "SSE rounding came back too";
    }
    fesetround(FE_TONEAREST);
    yield();
    EXPECT_EQ(other_round, FE_UPWARD);
    cpu_sti();
    cpu_stack_free(base, STACK);
}

TEST(Stacks, AllocatedStackIsUsableUpToItsTop) {
    for (uint32_t size : {1u, 4096u, 16u * 1024, 100000u}) {
        auto *base = static_cast<uint8_t *>(cpu_stack_alloc(size));
        ASSERT_NE(base, nullptr) << size;
        base[0] = 1;
        base[size - 1] = 2;
        cpu_stack_free(base, size);
    }
}

} // namespace
