// What the kernel scenarios share: a fresh process per scenario, ticks by
// hand, and views of the kernel's lists.
#pragma once

#include "kalloc.h"
#include "kernel.h"
#include "machine.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// Runs body in a child process with the timer in manual mode: the kernel
// starts once per process (timerhooked never clears), and each scenario must
// begin with a kernel that never ran. The child's failures fail the test; a
// child that hangs past the timeout is killed and fails it too.
void run_fresh(void (*body)(), int timeout_s = 30);

#define KERNEL_TEST(suite, name)                                                                   \
    static void suite##_##name##_body();                                                           \
    TEST(suite, name) { run_fresh(suite##_##name##_body); }                                        \
    static void suite##_##name##_body()

// A hardware tick, here and now, as the timer would raise it.
inline void tick() { cpu_irq(0); }

// Keys of readyq from its head, read with interrupts disabled.
std::vector<uint32_t> ring_keys();
// (key, savedkey) of each task in blockedq from its head.
std::vector<std::pair<uint32_t, uint32_t>> blocked_keys();
// The running task's key.
uint32_t running_key();

// What the tasks of a scenario did, in order; tasks run only when the
// scenario ticks or yields, so a plain string is safe here.
extern std::string trail;
