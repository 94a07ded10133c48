// The real demonstration, start-up to shut-down, for many virtual hours on a
// fast virtual clock, checked from inside at every redraw of a philosopher
// (in the lock): neighbours never eat together, everyone keeps eating, every
// pause lasts its length, the main task's banner keeps moving, memory stays
// flat. At the end a key press, as a front end would make it, ends the run
// through ESC. Also an hour begun half a minute before the clock wraps.
//
// TOVRA_SOAK_HOURS: virtual hours (default 3). TOVRA_SPEED: the virtual
// clock's speed (default here 2000).
#include "kalloc.h"
#include "kernel.h"
#include "machine.h"
#include "pc.h"
#include "protocol.h"
#include "sanitizer.h"
#include "settings.h"
#include "startup.h"
#include "state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

namespace {

constexpr uint32_t HOUR_MS = 3600u * 1000u, MINUTE_MS = 60u * 1000u;
constexpr int MAX_PERIODS = 240;
constexpr uint32_t SHORTEST_THINK_MS = 500; // the protocol's least pause
// Half a minute before 2^32, placed so that the clock's last value below it,
// in its steps of 55, is 2^32 - 40: a deadline 30 ms after it still lies below
// 2^32, where an unsigned "greater than" would never see the clock pass it.
constexpr uint32_t WRAP_START = uint32_t(0 - 40 - 55 * 545);
constexpr int BANNER_BYTES = 160;      // text row 24
constexpr int FRAME_BANNER = 10 * 320; // frame rows 190-199

struct Sample {
    uint32_t meals[PHILOSOPHERS];
    int32_t nodes;
    long rss_kib;
    size_t heap;
};

// Written only inside the philosophers' lock. Times are clock readings; their
// differences are taken unsigned, right across the clock's wrap.
struct Watch {
    uint32_t start, length_ms, period_ms, periods;
    uint32_t redraws, last_redraw, neighbours_ate, meals[PHILOSOPHERS];
    int16_t last[PHILOSOPHERS];
    uint32_t hungry_since[PHILOSOPHERS], longest_hunger;
    uint32_t thinking_since[PHILOSOPHERS], shortest_think;
    bool think_seen[PHILOSOPHERS]; // its start was seen, not only its end
    uint8_t banner[FRAME_BANNER];
    uint32_t banner_changed, banner_changes, banner_gap;
    // Redraws that came a second or more after the one before, and how many
    // of them found the banner moved: in a second the main task, always
    // ready, runs many times whatever the load.
    uint32_t spaced, spaced_moved;
    uint32_t next_sample;
    int samples;
    Sample at[MAX_PERIODS + 1];
    int32_t most_nodes;
} w;
std::atomic<bool> done{false};

long rss_kib() {
    char buf[128] = {};
    int fd = open("/proc/self/statm", O_RDONLY);
    if (fd < 0) return -1;
    ssize_t n = read(fd, buf, sizeof buf - 1);
    close(fd);
    long pages = 0, resident = 0;
    if (n <= 0 || sscanf(buf, "%ld %ld", &pages, &resident) != 2) return -1;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Interrupts disabled: no task may be inside the heap meanwhile.
void sample() {
    Sample &s = w.at[w.samples++];
    memcpy(s.meals, w.meals, sizeof s.meals);
    s.nodes = kernel_live_nodes();
    s.rss_kib = rss_kib();
    kernel_release_kept(); // kept nodes are reuse, not growth
    s.heap = mallinfo2().uordblks;
    w.next_sample = uint32_t(w.samples) * w.period_ms; // on the period
}

// Whether the banner moved since the last redraw.
bool watch_banner(uint32_t now) {
    const uint8_t *shown = textmode ? pc_text_page() + 24 * BANNER_BYTES : pc_frame() + 190 * 320;
    size_t n = textmode ? BANNER_BYTES : FRAME_BANNER;
    if (memcmp(w.banner, shown, n) == 0) return false;
    memcpy(w.banner, shown, n);
    w.banner_gap = std::max(w.banner_gap, now - w.banner_changed);
    w.banner_changed = now;
    w.banner_changes++;
    return true;
}

void watch_states(uint32_t now) {
    for (int i = 0; i < PHILOSOPHERS; i++) {
        if (state[i] == EATING && state[(i + 1) % PHILOSOPHERS] == EATING) w.neighbours_ate++;
        if (state[i] == w.last[i]) continue;
        if (w.last[i] == THINKING && w.think_seen[i])
            w.shortest_think = std::min(w.shortest_think, now - w.thinking_since[i]);
        if (state[i] == THINKING) w.thinking_since[i] = now, w.think_seen[i] = true;
        if (state[i] == HUNGRY) w.hungry_since[i] = now;
        if (state[i] == EATING) {
            w.meals[i]++;
            if (w.last[i] == HUNGRY)
                w.longest_hunger = std::max(w.longest_hunger, now - w.hungry_since[i]);
        }
        w.last[i] = state[i];
    }
}

// Inside the lock, on a philosopher's stack.
void observe() {
    cpu_cli();
    uint32_t now = msclock;
    bool spaced = w.redraws > 0 && now - w.last_redraw >= 1000;
    w.redraws++;
    w.last_redraw = now;
    watch_states(now);
    bool moved = watch_banner(now);
    w.spaced += spaced;
    w.spaced_moved += spaced && moved;
    w.most_nodes = std::max(w.most_nodes, kernel_live_nodes());
    uint32_t elapsed = now - w.start;
    if (elapsed >= w.next_sample && w.samples <= int(w.periods)) sample();
    if (elapsed >= w.length_ms) done.store(true);
    cpu_sti();
}

// Plays the front end's part: presses ESC once the run has lasted.
void *presser(void *) {
    while (!done.load()) {
        timespec ms = {0, 10 * 1000 * 1000};
        nanosleep(&ms, nullptr);
    }
    pc_key_event(27, 0x01, true);
    pc_key_event(27, 0x01, false);
    return nullptr;
}

double seconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// From the clock at `start`, for `periods` periods of `period_ms`.
void run(const char *option, uint32_t start, uint32_t period_ms, uint32_t periods) {
    if (timerhooked) GTEST_SKIP() << "one kernel per process: run one case at a time";
    ASSERT_GT(periods, 0u);
    ASSERT_LE(periods, uint32_t(MAX_PERIODS));
    w.start = start;
    w.period_ms = period_ms;
    w.periods = periods;
    w.length_ms = periods * period_ms;
    w.next_sample = period_ms / 4; // once settled, then on every period
    w.banner_changed = w.last_redraw = start;
    w.shortest_think = UINT32_MAX;
    msclock = start; // the kernel has not started: nothing reads it yet
    if (!getenv("TOVRA_SPEED")) pc_set_speed(2000);
    ASSERT_EQ(chdir(PICTURES), 0);
    char prog[] = "tovra", word[8];
    snprintf(word, sizeof word, "%s", option);
    char *argv[] = {prog, word, nullptr};
    ASSERT_EQ(read_option(option[0] ? 2 : 1, argv), 0);
    redraw_observer = observe;

    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old); // interrupts belong to the CPU thread
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, nullptr, presser, nullptr), 0);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    double began = seconds();
    run_demo();
    double real_s = seconds() - began;
    pthread_join(thread, nullptr);
    printf("%.0f s virtual from clock %u in %.1f s real at speed %.0f; %u redraws\n",
           (msclock - w.start) / 1000.0, w.start, real_s, pc_speed(), w.redraws);
}

uint32_t soak_hours() {
    const char *env = getenv("TOVRA_SOAK_HOURS");
    return uint32_t(env ? atoi(env) : 3);
}

void check() {
    EXPECT_TRUE(done.load());
    EXPECT_GE(msclock - w.start, w.length_ms);
    EXPECT_EQ(w.neighbours_ate, 0u) << "two neighbours ate at once";
    // At 2000x a picture redraw costs many ticks of real work, more on a busy
    // host, so the picture display gets more room; a stopped banner or a
    // starved philosopher still shows as hours.
    const uint32_t room = textmode ? 1 : 5;
    EXPECT_LT(w.longest_hunger, room * 60000u) << "someone waited too long";
    EXPECT_GE(w.shortest_think, SHORTEST_THINK_MS) << "a pause ended before its time";
    ASSERT_EQ(w.samples, int(w.periods) + 1);
    const Sample &first = w.at[0], &last = w.at[w.samples - 1];
    for (int h = 1; h < w.samples; h++)
        for (int i = 0; i < PHILOSOPHERS; i++)
            EXPECT_GT(w.at[h].meals[i], w.at[h - 1].meals[i])
                << "philosopher " << i << " did not eat in period " << h;
    // Six tasks, and at most a lock message and a grant per philosopher, each
    // in a mailbox of its own.
    EXPECT_LE(w.most_nodes, 6 + 2 * 6);
    long rss_growth = 0;
    size_t heap_low = first.heap, heap_high = first.heap;
    for (int h = 0; h < w.samples; h++) {
        heap_low = std::min(heap_low, w.at[h].heap);
        heap_high = std::max(heap_high, w.at[h].heap);
        rss_growth = std::max(rss_growth, w.at[h].rss_kib - first.rss_kib);
    }
    EXPECT_LE(heap_high - heap_low, 1024u) << "the heap grew";
#ifndef PC_ASAN // its quarantine holds freed blocks on purpose
    EXPECT_LE(rss_growth, 512) << "resident memory grew (KiB)";
#endif
    EXPECT_GT(first.rss_kib, 0);
    // The banner steps every 100 ms (text) or 30 ms (picture) of msclock; a
    // busy host stretches the redraws between which it is sampled.
    EXPECT_LT(w.banner_gap, room * 30000u) << "the banner stood still";
    EXPECT_LT(w.last_redraw - w.banner_changed, room * 30000u) << "the banner stopped at the end";
    // How often redraws come depends on how long one takes on the host: at
    // 2000x a busy host stretches them over many virtual seconds, so the
    // banner is judged at each redraw a second or more after the one before:
    // nine in ten must find it moved. The picture's plain stretches may cross
    // its own trail unseen for a second; a stopped banner moves at none.
    EXPECT_GT(w.spaced, 0u);
    EXPECT_GE(w.spaced_moved * 10, w.spaced * 9) << "virtual seconds without a banner step";
    printf("meals");
    for (uint32_t m : last.meals) printf(" %u", m);
    printf("; longest hunger %u ms; shortest think %u ms; most nodes %d; heap %zu-%zu B;"
           " RSS %ld KiB, growth %ld KiB; banner moved %u times, longest still %u ms\n",
           w.longest_hunger, w.shortest_think, w.most_nodes, heap_low, heap_high, first.rss_kib,
           rss_growth, w.banner_changes, w.banner_gap);
}

// One kernel per process: CTest runs each test in a process of its own.
TEST(Soak, TextDisplay) {
    run("-t", 0, HOUR_MS, soak_hours());
    check();
}

TEST(Soak, GraphicDisplay) {
    run("", 0, HOUR_MS, soak_hours());
    check();
}

// Every period of twenty minutes lies past the wrap: each one sees every
// philosopher eat and the banner move.
TEST(Soak, TextDisplayAcrossTheClockWrap) {
    run("-t", WRAP_START, 20 * MINUTE_MS, 3);
    check();
    EXPECT_LT(msclock, WRAP_START) << "the clock did not wrap";
}

TEST(Soak, GraphicDisplayAcrossTheClockWrap) {
    run("", WRAP_START, 20 * MINUTE_MS, 3);
    check();
    EXPECT_LT(msclock, WRAP_START) << "the clock did not wrap";
}

} // namespace
