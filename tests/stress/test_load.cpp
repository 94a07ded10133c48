// Dozens of tasks under a fast host tick: producers and consumers through
// mailboxes with semaphore credits, contenders on a mutex and on a pool,
// sleepers, and a spawner whose children come and go. Counters show that no
// message, grant or wake-up was lost or doubled, and the kernel's nodes, its
// stacks and the heap end where they began.
//
// TOVRA_STRESS_SECONDS sets how long the load is held (default 3).
// Runs in this process: the host timer does not survive a fork.
#include "kalloc.h"
#include "kernel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <malloc.h>
#include <unistd.h>

namespace {

constexpr int PRODUCERS = 12, MBOXES = 6, MUTEXED = 8, POOLED = 8, POOL = 3, SLEEPERS = 10,
              CHILDREN = 4;
constexpr int FIXED = PRODUCERS + MBOXES + MUTEXED + POOLED + SLEEPERS + 1; // and the children
constexpr uint32_t MBOX_BASE = 100; // far from the semaphores' keys
constexpr uint16_t CREDITS = 64;    // well under a mailbox's limit
constexpr uint32_t END = 0xFF000000;
constexpr int16_t HZ = 5000;

volatile bool stop = false; // written once by the main task, interrupts disabled

uint32_t clock_now() {
    cpu_cli();
    uint32_t t = msclock;
    cpu_sti();
    return t;
}

// Each task's own generator: the C library's takes a lock.
uint32_t next_random(uint32_t &s) {
    s = s * 1103515245u + 12345u;
    return s >> 8;
}

// ---- Producers and consumers: one consumer per mailbox, so each sees every
// producer's messages in the order they were sent.
uint16_t credits[MBOXES];
uint32_t sent[PRODUCERS];
uint32_t got[MBOXES][PRODUCERS], expect[MBOXES][PRODUCERS], ends[MBOXES][PRODUCERS];
uint32_t order_errors = 0;

void producer(uint32_t p) {
    uint32_t s = 0;
    for (; !stop; ++s) {
        int m = int((s + p) % MBOXES);
        sem_wait(&credits[m]);
        mbox_send(MBOX_BASE + m, p << 24 | (s & 0xFFFFFF));
        ++sent[p];
        if ((s & 1023) == 1023) task_sleep(55 + p * 10);
    }
    for (int m = 0; m < MBOXES; ++m) {
        sem_wait(&credits[m]);
        mbox_send(MBOX_BASE + m, END | p);
    }
}

void consumer(uint32_t m) {
    for (uint32_t p = 0; p < PRODUCERS; ++p) expect[m][p] = (m + MBOXES - p % MBOXES) % MBOXES;
    for (int left = PRODUCERS; left > 0;) {
        uint32_t v = mbox_receive(MBOX_BASE + m);
        sem_signal(&credits[m]);
        uint32_t p = v >> 24;
        if (p == 0xFF) {
            ++ends[m][v & 0xFF];
            --left;
        } else if (p >= PRODUCERS || (v & 0xFFFFFF) != (expect[m][p] & 0xFFFFFF)) {
            ++order_errors;
        } else {
            expect[m][p] += MBOXES;
            ++got[m][p];
        }
    }
}

// ---- Contenders: a counter that a second holder would spoil, and a count of
// holders that must never pass the semaphore's units.
struct Guarded {
    uint16_t sem;
    int units;
    int holders, most;
    uint32_t total, by[MUTEXED > POOLED ? MUTEXED : POOLED];
} mutexed{1, 1, 0, 0, 0, {}}, pooled{POOL, POOL, 0, 0, 0, {}};
uint32_t preempted_holding = 0;

void hold(Guarded &g, uint32_t i) {
    sem_wait(&g.sem);
    cpu_cli();
    int h = ++g.holders;
    if (h > g.most) g.most = h;
    cpu_sti();
    uint32_t seen = g.units == 1 ? g.total : 0, t0 = clock_now();
    for (volatile int spin = 0; spin < 2000; spin = spin + 1) {
    }
    if (clock_now() != t0) ++preempted_holding;
    cpu_cli();
    if (g.units == 1)
        g.total = seen + 1;
    else
        ++g.total;
    --g.holders;
    cpu_sti();
    ++g.by[i];
    sem_signal(&g.sem);
}

void contender(Guarded &g, uint32_t i) {
    uint32_t rnd = i * 7919 + 1;
    for (uint32_t n = 1; !stop; ++n) {
        hold(g, i);
        if ((n & 63) == 0) task_sleep(55 + next_random(rnd) % 200);
    }
}
void on_mutex(uint32_t i) { contender(mutexed, i); }
void on_pool(uint32_t i) { contender(pooled, i); }

// ---- Sleepers: never woken before their time, never forgotten.
uint32_t wakes[SLEEPERS], early = 0, overslept = 0;
constexpr uint32_t TOO_LATE_MS = 30000; // the ring is walked within a tick per task

void sleeper(uint32_t i) {
    uint32_t rnd = i * 104729 + 3;
    while (!stop) {
        uint32_t ms = 55 + next_random(rnd) % 500, t0 = clock_now();
        task_sleep(ms);
        uint32_t slept = clock_now() - t0;
        if (slept < ms) ++early;
        if (slept > ms + TOO_LATE_MS) ++overslept;
        ++wakes[i];
    }
}

// ---- A spawner whose children end by returning.
uint16_t slots = CHILDREN;
uint32_t spawned = 0, finished = 0, create_failed = 0;

void child(uint32_t n) {
    task_sleep(55 + n % 150);
    cpu_cli();
    ++finished;
    cpu_sti();
    sem_signal(&slots);
}

void spawner(uint32_t) {
    for (uint32_t n = 0; !stop; ++n) {
        sem_wait(&slots);
        if (task_create(child, n) >= 0) // a serial key, 0 included once it wraps
            ++spawned;
        else
            ++create_failed;
    }
    for (int k = 0; k < CHILDREN; ++k) sem_wait(&slots); // every child gone
}

double seconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

int tasks_in_ring() {
    cpu_cli();
    int n = 0;
    Task *h = readyq.first();
    for (Task *t = h; t; t = t->getnext() == h ? nullptr : t->getnext()) ++n;
    cpu_sti();
    return n;
}

// The kernel's kept nodes go back to the heap first: they are reuse, not growth.
size_t heap_in_use() {
    cpu_cli();
    kernel_release_kept();
    size_t n = mallinfo2().uordblks;
    cpu_sti();
    return n;
}

int create_all() {
    int ok = 0;
    for (uint32_t m = 0; m < MBOXES; ++m) ok += task_create(consumer, m) >= 0;
    for (uint32_t p = 0; p < PRODUCERS; ++p) ok += task_create(producer, p) >= 0;
    for (uint32_t i = 0; i < MUTEXED; ++i) ok += task_create(on_mutex, i) >= 0;
    for (uint32_t i = 0; i < POOLED; ++i) ok += task_create(on_pool, i) >= 0;
    for (uint32_t i = 0; i < SLEEPERS; ++i) ok += task_create(sleeper, i) >= 0;
    ok += task_create(spawner, 0) >= 0;
    return ok;
}

// What the checks' least figures need: messages, every guarded task in once,
// every sleeper awake once, a child, preemptions inside a section.
bool enough() {
    cpu_cli();
    uint64_t total = 0;
    for (int m = 0; m < MBOXES; ++m)
        for (int p = 0; p < PRODUCERS; ++p) total += got[m][p];
    bool e = total > 10000 && spawned > 0 && preempted_holding > 10;
    for (int i = 0; i < MUTEXED; ++i) e = e && mutexed.by[i] > 0;
    for (int i = 0; i < POOLED; ++i) e = e && pooled.by[i] > 0;
    for (int i = 0; i < SLEEPERS; ++i) e = e && wakes[i] > 0;
    cpu_sti();
    return e;
}

void check_messages() {
    EXPECT_EQ(order_errors, 0u) << "a message out of order, doubled or unknown";
    uint64_t total = 0;
    for (int p = 0; p < PRODUCERS; ++p) {
        uint32_t received = 0;
        for (int m = 0; m < MBOXES; ++m) {
            received += got[m][p];
            EXPECT_EQ(ends[m][p], 1u) << "end mark of producer " << p << " at mailbox " << m;
        }
        EXPECT_EQ(received, sent[p]) << "producer " << p;
        total += received;
    }
    for (int m = 0; m < MBOXES; ++m) EXPECT_EQ(credits[m], CREDITS) << "credit lost at " << m;
    EXPECT_GT(total, 10000u);
    EXPECT_EQ(mboxes.first(), nullptr) << "a mailbox left behind";
    EXPECT_EQ(mboxes.err, 0);
    std::printf("messages %llu\n", static_cast<unsigned long long>(total));
}

void check_guarded(const Guarded &g, int tasks, const char *name) {
    uint32_t sum = 0;
    for (int i = 0; i < tasks; ++i) {
        EXPECT_GT(g.by[i], 0u) << name << " task " << i << " never got in";
        sum += g.by[i];
    }
    EXPECT_EQ(sum, g.total) << name << ": two holders spoilt the counter";
    EXPECT_LE(g.most, g.units) << name << ": more holders at once than units";
    EXPECT_EQ(g.sem, g.units) << name << ": a unit lost or made";
    std::printf("%s entries %u, at most %d holders at once\n", name, sum, g.most);
}

void check_rest() {
    EXPECT_EQ(early, 0u) << "a sleeper woke before its time";
    EXPECT_EQ(overslept, 0u) << "a sleeper was forgotten";
    for (int i = 0; i < SLEEPERS; ++i) EXPECT_GT(wakes[i], 0u) << "sleeper " << i;
    EXPECT_EQ(create_failed, 0u);
    EXPECT_EQ(spawned, finished) << "a child lost or counted twice";
    EXPECT_GT(spawned, 0u);
    EXPECT_GT(preempted_holding, 10u) << "the tick never preempted a holder";
    std::printf(
        "children %u, sleeps %u, preempted holding %u\n", spawned,
        [] {
            uint32_t n = 0;
            for (uint32_t w : wakes) n += w;
            return n;
        }(),
        preempted_holding);
}

TEST(Load, DozensOfTasksLoseAndDoubleNothing) {
    const char *env = std::getenv("TOVRA_STRESS_SECONDS");
    const double hold_s = env ? std::atof(env) : 3.0;
    kernel_run(1);
    ASSERT_EQ(timerhooked, 1);
    cpu_cli();
    timer_rate(HZ);
    cpu_sti();
    for (uint16_t &c : credits) c = CREDITS;
    const int32_t nodes = kernel_live_nodes();
    const size_t heap = heap_in_use();

    // No heap and no stdio in the main task from here until the tasks are
    // gone: it is preempted anywhere, like every other.
    const int created = create_all();
    const double start = seconds();
    const uint32_t virtual_start = clock_now();
    // The time asked for, and on a busy host as long as the checks need.
    while ((seconds() - start < hold_s || !enough()) && seconds() - start < hold_s + 120)
        cpu_idle();
    cpu_cli();
    stop = true;
    cpu_sti();
    const double stopped = seconds();
    while (tasks_in_ring() > 1 && seconds() - stopped < 60) cpu_idle();
    for (uint32_t t = clock_now(); clock_now() - t < 3 * 55;) cpu_idle(); // the last one reaped
    const uint32_t virtual_ms = clock_now() - virtual_start;
    const double real_s = seconds() - start;
    kernel_run(0);
    const size_t heap_after = heap_in_use();

    ASSERT_EQ(created, FIXED);
    ASSERT_EQ(tasks_in_ring(), 1) << "tasks still there: a grant or a wake-up was lost";
    check_messages();
    check_guarded(mutexed, MUTEXED, "mutex");
    check_guarded(pooled, POOLED, "pool");
    check_rest();
    EXPECT_EQ(kernel_live_nodes(), nodes) << "tasks, messages or mailboxes not freed";
    EXPECT_EQ(kernel_live_stacks(), 0);
    EXPECT_EQ(heap_after, heap) << "heap in use at the end against the start";
    EXPECT_EQ(readyq.err, 0);
    std::printf("%d tasks and %d children at a time, %d Hz, %.1f s real, %.1f s virtual\n", FIXED,
                CHILDREN, HZ, real_s, virtual_ms / 1000.0);
}

} // namespace

// The heap comparison is exact only without the allocator's per-thread cache,
// whose blocks count as in use: turn it off and start again.
int main(int argc, char **argv) {
    const char *want = "glibc.malloc.tcache_count=0";
    const char *have = std::getenv("GLIBC_TUNABLES");
    if (!have || std::strcmp(have, want) != 0) {
        setenv("GLIBC_TUNABLES", want, 1);
        execv("/proc/self/exe", argv);
        return 127;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
