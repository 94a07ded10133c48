// The virtual clock under the user's hand: paused, stepped one tick at a
// time, slower or faster. The timer chip and its host timer are timer.cpp's;
// this holds the host timer still and hands out single ticks.
//
// A step must be exactly one IRQ 0. Host signals of one kind merge while one
// is pending, as do requests of one line, and a tick of the host timer may
// still be on its way when the clock stops; so the ticks owed are counted,
// IRQ 0's signal is let through while paused only when one is owed, and each
// one is paid when IRQ 0 is serviced, which asks for the next.
#include "internal.h"
#include "machine.h"
#include "messages.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

namespace {

std::atomic<bool> paused{false};
std::atomic<int> owed{0}; // ticks asked for while paused and not yet raised

// Each a doubling of the last: the user's steps between 1/8 and 64 times the PC's rate.
constexpr double STEPS[] = {1.0 / 8, 1.0 / 4, 1.0 / 2, 1, 2, 4, 8, 16, 32, 64};

} // namespace

void clock_power_on() {
    const char *env = getenv("TOVRA_PAUSE");
    if (!env || !*env || strcmp(env, "0") == 0) return;
    if (strcmp(env, "1") == 0)
        pc_clock_pause(true);
    else
        msg_line(Msg::PAUSE_BAD, env);
}

// In the handler of IRQ 0's host signal, on the CPU thread. Running, the
// signal raises a tick only when one is due, and one only: the others come
// as the processor halts (cpu_idle), each after the work of the one before,
// so that a host that fell behind catches up without a tick that finds the
// system still busy with the last. With the chip silent (manual mode) a
// signal sent by hand raises its tick.
bool clock_tick_due() {
    if (paused.load()) return owed.load() > 0;
    return pit_ticks_owed() != 0;
}

bool clock_tick_owed() { return !paused.load() && pit_ticks_owed() > 0; }

// IRQ 0 is serviced: its request is taken, so one raised from here on is a
// new one. Counted here rather than at the signal, as two signals may raise
// one request between them.
void clock_tick_taken() {
    if (!paused.load()) return pit_tick_taken();
    int n = owed.load();
    while (n > 0 && !owed.compare_exchange_weak(n, n - 1)) {
    }
    if (n > 1) irq_kick(0);
}

void pc_clock_pause(bool on) {
    owed = 0;
    paused = on;
    pit_hold(on);
}

bool pc_clock_paused() { return paused.load(); }

bool pc_clock_step() {
    if (!paused.load()) return false;
    owed.fetch_add(1);
    irq_kick(0);
    return true;
}

double pc_clock_faster(int dir) {
    double now = pc_speed(), next = now;
    if (dir > 0) {
        for (double s : STEPS)
            if (s > now) {
                next = s;
                break;
            }
    } else if (dir < 0) {
        for (double s : STEPS)
            if (s < now) next = s;
    }
    if (next != now) pc_set_speed(next);
    return pc_speed();
}

// Over the last half second to second of running: the stretch is renewed
// every half second, and judged only once it holds enough ticks to tell.
double pc_speed_kept() {
    struct Mark {
        long long at;
        PcPaceCount count;
    };
    static std::mutex lock;
    static Mark older{}, newer{};
    constexpr long long STRETCH_NS = 500000000;
    constexpr uint64_t ENOUGH = 50;
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    Mark now{(long long)t.tv_sec * 1000000000 + t.tv_nsec, pc_pace_count()};
    std::lock_guard<std::mutex> hold(lock);
    if (newer.at == 0) older = newer = now;
    if (now.at - newer.at >= STRETCH_NS) {
        older = newer;
        newer = now;
    }
    uint64_t kept = now.count.kept - older.count.kept;
    uint64_t dropped = now.count.dropped - older.count.dropped;
    double speed = pc_speed();
    if (paused.load() || kept + dropped < ENOUGH) return speed;
    return speed * double(kept) / double(kept + dropped);
}
