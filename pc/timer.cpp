// The timer chip's channel 0 (ports 40h, 43h) and the host timer behind it.
#include "internal.h"
#include "machine.h"
#include "messages.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
constexpr double PIT_HZ = 1193180.0;

struct Channel {
    uint8_t mode = 3;   // the BIOS leaves mode 3, count 65536
    uint8_t access = 3; // 1 low byte, 2 high byte, 3 low then high
    uint32_t count = 65536;
    bool armed = true;
    bool high_next = false;
    uint8_t low = 0;
};
Channel ch0; // the CPU thread's, as every port write is
// What the host timer follows, also read by pc_set_speed and pit_hold from
// any thread: the count in force (0 while the chip does not count), the
// speed and whether the clock is paused.
std::atomic<uint32_t> running_count{0};
std::atomic<double> speed{1.0};
std::atomic<bool> manual{false};
std::atomic<bool> held{false};
timer_t host_timer;
std::atomic<bool> have_timer{false};

// The host's timer wakes the CPU no more often than this: a host signal
// costs microseconds, about a tick's whole time at 4000x. At high speeds the
// ticks between its signals come as the processor halts, once due.
constexpr long long HOST_MIN_NS = PC_HOST_MIN_PERIOD_NS;
// A backlog of more than this much host time is not caught up: past it the
// host cannot keep the pace and the ticks beyond are dropped, and counted.
constexpr long long CATCH_UP_NS = 100000000;

// The chip's period at the speed in force (0: no ticks come) and when it
// was set, published to the CPU thread under a new generation.
std::atomic<long long> tick_ns{0};
std::atomic<long long> armed_at{0};
std::atomic<uint32_t> armed_gen{0};
// The CPU thread's: the arming it counts from, and the ticks counted since.
uint32_t seen_gen = ~0u;
long long epoch = 0, period = 0;
std::atomic<long long> counted{0};
std::atomic<uint64_t> kept_total{0}, dropped_total{0};

long long mono_ns() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000 + t.tv_nsec;
}

void set_host(long long ns) {
    if (!have_timer.load()) return;
    itimerspec its = {};
    its.it_value.tv_sec = its.it_interval.tv_sec = ns / 1000000000;
    its.it_value.tv_nsec = its.it_interval.tv_nsec = ns % 1000000000;
    timer_settime(host_timer, 0, &its, nullptr);
}

// The speeds served keep the period between 1 ns and a few seconds.
void follow_count() {
    uint32_t count = running_count.load();
    long long ns = 0;
    if (count != 0 && !held.load()) {
        ns = (long long)(count / PIT_HZ / speed.load() * 1e9);
        if (ns <= 0) ns = 1;
    }
    tick_ns.store(ns);
    armed_at.store(mono_ns());
    armed_gen.fetch_add(1, std::memory_order_release);
    set_host(ns == 0 ? 0 : ns < HOST_MIN_NS ? HOST_MIN_NS : ns);
}

// The chip counts whether or not anyone listens; only manual mode and a
// paused clock silence it.
void rearm() {
    running_count = manual || !ch0.armed ? 0 : ch0.count;
    follow_count();
}

void write_mode(uint8_t v) {
    if ((v >> 6) != 0) return; // channels 1 and 2 drive nothing here
    uint8_t access = (v >> 4) & 3;
    if (access == 0) return; // a latch command leaves the mode alone
    uint8_t mode = (v >> 1) & 7;
    ch0.mode = mode >= 6 ? mode - 4 : mode;
    ch0.access = access;
    ch0.armed = false; // counting stops until a count is written
    ch0.high_next = false;
    rearm();
}

void load_count(uint32_t count) {
    ch0.count = count == 0 ? 65536 : count;
    ch0.armed = true;
    rearm();
}

void write_count(uint8_t v) {
    if (ch0.access == 1) return load_count(v);
    if (ch0.access == 2) return load_count(uint32_t(v) << 8);
    if (!ch0.high_next) {
        ch0.low = v;
        ch0.high_next = true;
        return;
    }
    ch0.high_next = false;
    load_count(ch0.low | uint32_t(v) << 8);
}

bool speed_served(double s) { return s >= PC_SPEED_MIN && s <= PC_SPEED_MAX; }

// A value that is no number, or one that the host cannot serve (a timer of
// a few nanoseconds, or one beyond the integers), gets the same warning.
void read_speed() {
    const char *env = getenv("TOVRA_SPEED");
    if (!env || !*env) return;
    // A decimal comma, as the messages write it, reads as the point.
    std::string number = env;
    std::replace(number.begin(), number.end(), ',', '.');
    char *end = nullptr;
    double s = strtod(number.c_str(), &end);
    if (end != number.c_str() && *end == '\0' && speed_served(s))
        speed = s;
    else
        msg_line(Msg::SPEED_BAD, env);
}
} // namespace

void pit_out(uint16_t port, uint8_t value) {
    if (port == 0x43)
        write_mode(value);
    else if (port == 0x40)
        write_count(value);
}

void pit_power_on() {
    read_speed();
    sigevent sev = {};
    sev.sigev_notify = SIGEV_THREAD_ID;
    sev.sigev_signo = irq_signal(0);
    sev._sigev_un._tid = pid_t(syscall(SYS_gettid)); // IRQ 0 goes to the CPU thread only
    if (timer_create(CLOCK_MONOTONIC, &sev, &host_timer) == 0) have_timer = true;
    rearm();
}

// From signal handlers too: atomics and timer_settime only.
void pit_stop_host() {
    running_count = 0;
    set_host(0);
}

void pit_hold(bool hold) {
    held = hold;
    follow_count();
}

bool pc_set_speed(double s) {
    if (!speed_served(s)) return false;
    speed = s;
    follow_count();
    return true;
}
double pc_speed() { return speed; }

void pc_timer_manual(bool on) {
    manual = on;
    rearm();
}

// On the CPU thread with the IRQ signals blocked (in their handler, or
// masked): the ticks that fell due and were not yet taken; -1 while the chip
// does not count, when no tick is ever due.
long long pit_ticks_owed() {
    uint32_t gen = armed_gen.load(std::memory_order_acquire);
    if (gen != seen_gen) {
        seen_gen = gen;
        epoch = armed_at.load();
        period = tick_ns.load();
        counted.store(0);
    }
    if (period == 0) return -1;
    long long due = (mono_ns() - epoch) / period;
    long long owed = due - counted.load();
    long long cap = CATCH_UP_NS / period;
    if (cap < 2) cap = 2;
    if (owed > cap) {
        dropped_total.fetch_add(uint64_t(owed - cap), std::memory_order_relaxed);
        counted.fetch_add(owed - cap);
        owed = cap;
    }
    return owed;
}

// IRQ 0 serviced, in any context on the CPU thread: atomics only.
void pit_tick_taken() {
    counted.fetch_add(1);
    kept_total.fetch_add(1, std::memory_order_relaxed);
}

PcPaceCount pc_pace_count() { return PcPaceCount{kept_total.load(), dropped_total.load()}; }

PcTimerState pc_timer_state() { return PcTimerState{ch0.mode, ch0.count, ch0.armed}; }

uint64_t pc_tick_period_ns() { return uint64_t(tick_ns.load()); }

uint64_t pc_host_timer_period_ns() {
    itimerspec its = {};
    if (have_timer.load()) timer_gettime(host_timer, &its);
    return uint64_t(its.it_interval.tv_sec) * 1000000000u + uint64_t(its.it_interval.tv_nsec);
}
