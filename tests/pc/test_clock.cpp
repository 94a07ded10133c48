// The virtual clock under the user's hand: paused, it raises exactly one
// IRQ 0 per step, however the host merges the signals behind them, and no
// other; its speed moves in doublings between 1/8 and 64.
//
// Steps are asked for with the IRQ signals blocked on this, the CPU thread,
// so that they all wait as one pending host signal; unblocking delivers it
// before pthread_sigmask returns, and with it every tick it leads to.
#include "machine.h"
#include "pc.h"

#include <csignal>
#include <gtest/gtest.h>
#include <pthread.h>

namespace {

uint32_t ticks = 0;
void counting_timer() { ticks++; }

sigset_t irq_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, pc_irq_signal(0));
    sigaddset(&set, pc_irq_signal(1));
    return set;
}

class Clock : public ::testing::Test {
  protected:
    isr_t before = nullptr;
    void SetUp() override {
        pc_clock_pause(true);
        before = dos_getvect(0x08);
        dos_setvect(0x08, counting_timer);
        ticks = 0;
    }
    void TearDown() override {
        dos_setvect(0x08, before);
        pc_clock_pause(false);
        pc_set_speed(1);
    }
    // Asks for n steps while the signals wait, then lets them in.
    static void steps_merged(int n) {
        sigset_t set = irq_signals(), old;
        pthread_sigmask(SIG_BLOCK, &set, &old);
        for (int i = 0; i < n; i++) EXPECT_TRUE(pc_clock_step());
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }
    // A tick of the host timer that came late, or a step's signal twice.
    static void stray_signal() { pthread_kill(pthread_self(), pc_irq_signal(0)); }
};

TEST_F(Clock, EachStepIsOneTickHoweverTheSignalsMerge) {
    for (int n : {1, 2, 5, 40}) {
        ticks = 0;
        steps_merged(n);
        EXPECT_EQ(ticks, uint32_t(n)) << n << " steps at once";
        for (int i = 0; i < 3; i++) stray_signal();
        EXPECT_EQ(ticks, uint32_t(n)) << "a signal with no step owed raised IRQ 0";
    }
}

TEST_F(Clock, PausedTheHostTimerIsHeldAndTheSpeedWaits) {
    EXPECT_EQ(pc_host_timer_period_ns(), 0u);
    stray_signal();
    EXPECT_EQ(ticks, 0u);
    pc_clock_faster(1);
    EXPECT_EQ(pc_host_timer_period_ns(), 0u) << "a new speed started the clock";
    pc_clock_pause(false);
    // The chip as the BIOS leaves it: 65536 counts, here at twice the rate.
    EXPECT_NEAR(double(pc_host_timer_period_ns()), 65536 / 1193180.0 / 2 * 1e9, 1.0);
    EXPECT_FALSE(pc_clock_step()) << "a step with the clock running";
}

TEST_F(Clock, ResumingForgetsTheStepsNotTaken) {
    pc_timer_manual(true); // the host timer silent, so that only the steps' signal comes
    sigset_t set = irq_signals(), old;
    pthread_sigmask(SIG_BLOCK, &set, &old);
    for (int i = 0; i < 3; i++) pc_clock_step();
    pc_clock_pause(false);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    pc_timer_manual(false);
    EXPECT_EQ(ticks, 1u) << "the one signal waiting is one tick of a running clock";
    pc_clock_pause(true);
    ticks = 0;
    stray_signal();
    EXPECT_EQ(ticks, 0u) << "steps owed from before the resume";
}

isr_t bios_keyboard = nullptr;
int keys = 0;
void counting_keyboard() {
    keys++;
    cpu_int(bios_keyboard);
}

// A key raises IRQ 1 through a host signal sent to this thread, delivered
// before the call returns.
TEST_F(Clock, TheKeyboardStillInterruptsWhilePaused) {
    bios_keyboard = dos_getvect(0x09);
    dos_setvect(0x09, counting_keyboard);
    pc_key_event(0x1B, 0x01, true);
    pc_key_event(0x1B, 0x01, false);
    dos_setvect(0x09, bios_keyboard);
    EXPECT_EQ(keys, 2);
    EXPECT_EQ(ticks, 0u);
}

TEST(ClockSpeed, StepsByDoublingsFromAnyStart) {
    struct Case {
        double from;
        int dir;
        double to;
    } cases[] = {
        {1, 1, 2},         {1, -1, 0.5},   {32, 1, 64},     {64, 1, 64},      {0.125, -1, 0.125},
        {0.25, -1, 0.125}, {1000, -1, 64}, {1000, 1, 1000}, {0.02, 1, 0.125}, {0.02, -1, 0.02},
        {3, 1, 4},         {3, -1, 2},     {0.3, 1, 0.5},   {0.3, -1, 0.25},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(pc_set_speed(c.from)) << c.from;
        EXPECT_DOUBLE_EQ(pc_clock_faster(c.dir), c.to)
            << c.from << (c.dir > 0 ? " faster" : " slower");
        EXPECT_DOUBLE_EQ(pc_speed(), c.to);
    }
    pc_set_speed(1);
}

} // namespace
