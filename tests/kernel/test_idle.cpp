// When every task sleeps, the scheduler waits for the next interrupt with
// interrupts enabled; the ticks that come meanwhile keep the clock and wake
// the sleepers. Needs the real host timer, so it runs in this process.
#include "kalloc.h"
#include "kernel.h"

#include <gtest/gtest.h>

namespace {

uint32_t woke_at = 0;
void sleeper(uint32_t ms) {
    task_sleep(ms);
    cpu_cli();
    woke_at = msclock;
    cpu_sti();
}

TEST(Idle, AllAsleepWaitsForTicksAndWakesEachInTime) {
    kernel_run(1);
    cpu_cli();
    timer_rate(1000);
    uint32_t t0 = msclock;
    cpu_sti();
    task_create(sleeper, 20 * 55);
    task_sleep(10 * 55); // main too: nobody is ready now
    cpu_cli();
    uint32_t main_woke = msclock;
    cpu_sti();
    EXPECT_GT(main_woke, t0 + 10 * 55);
    EXPECT_EQ(woke_at, 0u); // still asleep
    task_sleep(20 * 55);
    EXPECT_GT(woke_at, t0 + 20 * 55);
    kernel_run(0);
}

} // namespace
