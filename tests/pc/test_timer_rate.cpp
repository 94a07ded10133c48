// The host timer follows the programmed count, at the speed setting of 1.
#include "machine.h"
#include "pc.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <ctime>
#include <gtest/gtest.h>

namespace {

volatile uint32_t ticks = 0;
volatile double first = 0, last = 0;
isr_t bios_timer = nullptr;

double now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

void counting_timer() {
    last = now();
    if (ticks++ == 0) first = last;
    cpu_int(bios_timer);
}

uint32_t bios_ticks() {
    uint32_t t;
    std::memcpy(&t, mk_fp(0x40, 0x6C), 4);
    return t;
}

// The host timer is set to the chip's period, and ticks come no faster: a
// busy host may deliver them late or lose some, never bring them early.
class TimerRate : public ::testing::TestWithParam<uint16_t> {};

TEST_P(TimerRate, TicksArriveAtTheChipRate) {
    uint16_t count = GetParam();
    const double period = count / 1193180.0;
    pc_set_speed(1);
    pc_timer_manual(false);
    cpu_cli();
    bios_timer = dos_getvect(0x08);
    dos_setvect(0x08, counting_timer);
    double armed = now(); // no later than the chip starts counting
    port_out(0x43, 0x3C);
    port_out(0x40, uint8_t(count));
    port_out(0x40, uint8_t(count >> 8));
    EXPECT_NEAR(double(pc_host_timer_period_ns()), period * 1e9, 1.0);
    ticks = 0;
    uint32_t bios_before = bios_ticks();
    cpu_sti();
    double end = now() + 60;
    while (ticks < 20 && now() < end) cpu_idle();
    cpu_cli();
    dos_setvect(0x08, bios_timer);
    pc_timer_manual(true);
    uint32_t n = ticks;
    cpu_sti();

    ASSERT_GE(n, 20u) << "ticks stopped coming";
    EXPECT_LE(n, (last - armed) / period + 1) << "ticks came faster than the chip's rate";
    EXPECT_EQ(bios_ticks() - bios_before, n) << "every tick was passed on to the BIOS";
    EXPECT_EQ(pc_host_timer_period_ns(), 0u) << "manual mode stops the host timer";
}

INSTANTIATE_TEST_SUITE_P(Counts, TimerRate, ::testing::Values(uint16_t(65535), uint16_t(11931)));

// The host serves speeds from 1/64 to 4000; anything past them (a timer of a
// nanosecond, a float too large for the period's integer) is refused and
// the timer keeps the period it had. Read back from the host, never timed.
TEST(TimerSpeed, ServedAtTheEndsOfItsRangeAndRefusedPastThem) {
    struct {
        double speed;
        bool served;
    } cases[] = {
        {1.0 / 64, true}, {4000, true},      {1, true},       {0.0156, false},
        {4000.5, false},  {1e9, false},      {1e-300, false}, {0, false},
        {-2, false},      {HUGE_VAL, false}, {NAN, false},    {99999999999.0, false},
    };
    const uint32_t count = 65535;
    pc_timer_manual(false);
    cpu_cli(); // ticks stay pending: only the period is looked at
    port_out(0x43, 0x3C);
    port_out(0x40, uint8_t(count));
    port_out(0x40, uint8_t(count >> 8));
    for (auto &c : cases) {
        ASSERT_TRUE(pc_set_speed(2));
        EXPECT_EQ(pc_set_speed(c.speed), c.served) << c.speed;
        double in_force = c.served ? c.speed : 2;
        EXPECT_EQ(pc_speed(), in_force) << c.speed;
        double tick = count / 1193180.0 / in_force * 1e9;
        EXPECT_NEAR(double(pc_tick_period_ns()), tick, 1.0) << c.speed;
        EXPECT_NEAR(double(pc_host_timer_period_ns()),
                    std::max(tick, double(PC_HOST_MIN_PERIOD_NS)), 1.0)
            << c.speed;
    }
    pc_timer_manual(true);
    pc_set_speed(1);
    cpu_sti();
}

void hold_ms(int ms) {
    timespec t = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0) {
    }
}

// A host that falls behind (here the IRQ signals held blocked, as a busy
// host holds the thread) is paid the ticks it owes as the processor halts,
// each after the work of the one before; none comes early; a backlog of more than 100
// ms of host time is dropped past that and counted, so that the pace kept can be told. Bounds only:
// a loaded host makes the hold longer, never shorter.
TEST(TimerCatchUp, OwedTicksComeAtEachHaltAndAFarBacklogIsDropped) {
    const uint32_t count = 65535;
    const double speed = 4000, period = count / 1193180.0 / speed;
    const double cap = 0.1 / period;
    sigset_t set, old;
    sigemptyset(&set);
    sigaddset(&set, pc_irq_signal(0));
    sigaddset(&set, pc_irq_signal(1));
    for (int held_ms : {30, 400}) {
        pc_set_speed(speed);
        pc_timer_manual(false);
        cpu_cli();
        bios_timer = dos_getvect(0x08);
        dos_setvect(0x08, counting_timer);
        pthread_sigmask(SIG_BLOCK, &set, &old);
        double armed = now(); // no later than the chip starts counting
        port_out(0x43, 0x3C);
        port_out(0x40, uint8_t(count));
        port_out(0x40, uint8_t(count >> 8));
        ticks = 0;
        PcPaceCount before = pc_pace_count();
        cpu_sti();
        hold_ms(held_ms);
        // Owed at least this many from now on, whatever the host does.
        uint32_t owed = uint32_t(std::min(held_ms / 1000.0 / period, cap)) - 1;
        // A halt that finds none owed waits for the next host signal: a
        // descheduled host may meet that between two halts.
        uint32_t halts = 0;
        while (halts < 2 * owed && ticks < owed) {
            cpu_idle();
            halts++;
        }
        uint32_t n = ticks;
        double back = now();
        cpu_cli();
        pc_timer_manual(true);
        PcPaceCount after = pc_pace_count();
        dos_setvect(0x08, bios_timer);
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        cpu_sti();
        pc_set_speed(1);

        EXPECT_GE(n, owed) << held_ms << " ms behind: the owed ticks never came";
        EXPECT_LE(n, (back - armed) / period + 1) << held_ms << " ms behind: ticks came early";
        EXPECT_EQ(after.kept - before.kept, n) << held_ms << " ms behind";
        uint64_t dropped = after.dropped - before.dropped;
        EXPECT_LE(double(n + dropped), (back - armed) / period + 1) << held_ms << " ms behind";
        double late = held_ms / 1000.0 / period - cap;
        if (late > 1) {
            EXPECT_GE(dropped + 1.0, late) << held_ms << " ms behind: a far backlog kept";
        }
    }
}

} // namespace
