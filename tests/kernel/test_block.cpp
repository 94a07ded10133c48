// Blocking and waking by key, and the semaphores built on them.
#include "kit.h"

#include <map>
#include <sys/mman.h>

namespace {

using KeyPairs = std::vector<std::pair<uint32_t, uint32_t>>;

uint32_t wait_key[8]; // by task letter - 'A'

// Blocks under its key, then leaves its letter each time it runs.
void blocker(uint32_t letter) {
    cpu_cli();
    task_block(wait_key[letter - 'A']);
    cpu_sti();
    for (;;) {
        trail += char(letter);
        tick();
    }
}

void wake(uint32_t key) {
    cpu_cli();
    task_wake(key);
    cpu_sti();
}

struct WakeCase {
    uint32_t key_a, key_b;
    uint32_t first, second; // the keys woken, one after the other
    const char *after_first, *after_second;
};
const WakeCase *wc;

void wake_case() {
    kernel_run(1);
    wait_key[0] = wc->key_a;
    wait_key[1] = wc->key_b;
    task_create(blocker, 'A');
    task_create(blocker, 'B');
    tick();
    EXPECT_EQ(ring_keys(), std::vector<uint32_t>{0});
    EXPECT_EQ(blocked_keys(), (KeyPairs{{wc->key_a, 1}, {wc->key_b, 2}}));
    for (int i = 0; i < 3; ++i) tick(); // blocked tasks are never chosen
    EXPECT_EQ(trail, "");
    wake(wc->first);
    tick();
    EXPECT_EQ(trail, wc->after_first);
    trail.clear();
    wake(wc->second);
    tick();
    EXPECT_EQ(trail, wc->after_second);
}

TEST(Blocking, WakeOrderUnderOneKeyAndTwoKeys) {
    const WakeCase cases[] = {
        {7, 7, 7, 7, "A", "AB"}, // the first blocked is the first woken
        {7, 9, 9, 7, "B", "BA"}, // only a task of the key named
        {7, 9, 3, 9, "", "B"},   // nobody under 3: nothing moves
    };
    for (const WakeCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "keys " << c.key_a << "," << c.key_b << " woken "
                                        << c.first << "," << c.second);
        wc = &c;
        run_fresh(wake_case);
    }
}

bool block_next[8];

// Leaves its letter and ticks; blocks under its key first when told to.
void cycler(uint32_t letter) {
    int i = letter - 'A';
    for (;;) {
        if (block_next[i]) {
            block_next[i] = false;
            cpu_cli();
            task_block(wait_key[i]);
            cpu_sti();
        }
        trail += char(letter);
        tick();
    }
}

KERNEL_TEST(Blocking, WokenTaskCarriesItsKeyAndJoinsBeforeTheHead) {
    kernel_run(1);
    for (int i = 0; i < 5; ++i) ASSERT_EQ(task_create(cycler, 'A' + i), i + 1);
    tick();
    EXPECT_EQ(trail, "ABCDE");
    block_next[1] = true;
    wait_key[1] = 200;
    trail.clear();
    tick(); // B leaves the ring at its switch
    EXPECT_EQ(trail, "ACDE");
    EXPECT_EQ(ring_keys(), (std::vector<uint32_t>{0, 1, 3, 4, 5}));
    EXPECT_EQ(blocked_keys(), (KeyPairs{{200, 2}}));
    wake(200);
    EXPECT_EQ(ring_keys(), (std::vector<uint32_t>{0, 1, 3, 4, 5, 2}));
    EXPECT_TRUE(blocked_keys().empty());
    trail.clear();
    tick();
    EXPECT_EQ(trail, "ACDEB");
}

// ---- Semaphores

uint16_t sem_a, sem_b;
uint16_t *sem_of[8];

// Takes a unit of its semaphore, leaves its letter, and ticks each time.
void taker(uint32_t letter) {
    for (;;) {
        sem_wait(sem_of[letter - 'A']);
        trail += char(letter);
        tick();
    }
}

KERNEL_TEST(Semaphores, UnitsPassWithoutBlocking) {
    kernel_run(1);
    sem_a = 1;
    sem_wait(&sem_a);
    EXPECT_EQ(sem_a, 0);
    sem_signal(&sem_a); // nobody waits: remembered in the counter
    EXPECT_EQ(sem_a, 1);
    sem_wait(&sem_a);
    EXPECT_EQ(sem_a, 0);
    EXPECT_TRUE(cpu_if());
    EXPECT_TRUE(blocked_keys().empty());
}

KERNEL_TEST(Semaphores, HighCountsAreUnsignedAndWrap) {
    kernel_run(1);
    sem_of[0] = &sem_b;
    task_create(taker, 'A'); // runs only if main blocks
    sem_a = 0x8000;
    for (int i = 0; i < 32768; ++i) sem_wait(&sem_a);
    EXPECT_EQ(sem_a, 0);
    EXPECT_EQ(trail, "");
    int16_t negative = int16_t(0x8000);
    sem_wait(&negative); // the signed view of the same count
    EXPECT_EQ(negative, 0x7FFF);
    sem_a = 0xFFFF;
    sem_signal(&sem_a);
    EXPECT_EQ(sem_a, 0);
}

KERNEL_TEST(Semaphores, WaitersGoThroughInOrderAndOnlyOnTheirCounter) {
    kernel_run(1);
    sem_a = sem_b = 0;
    sem_of[0] = sem_of[1] = &sem_a;
    task_create(taker, 'A');
    task_create(taker, 'B');
    tick();
    KeyPairs b = blocked_keys();
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].first, b[1].first); // one counter, one key
    EXPECT_EQ(b[0].second, 1u);
    sem_signal(&sem_b); // another counter
    tick();
    EXPECT_EQ(trail, "");
    EXPECT_EQ(sem_b, 1);
    sem_signal(&sem_a);
    sem_signal(&sem_a);
    EXPECT_EQ(blocked_keys().size(), 0u);
    tick(); // A through first, then B
    EXPECT_EQ(trail, "AB");
    EXPECT_EQ(sem_a, 0);
}

KERNEL_TEST(Semaphores, RunningTaskTakesTheUnitOfAWokenOne) {
    kernel_run(1);
    sem_a = 0;
    sem_of[0] = &sem_a;
    task_create(taker, 'A');
    tick();             // A waits
    sem_signal(&sem_a); // A is woken but does not run yet
    sem_wait(&sem_a);   // main takes the unit before A runs
    EXPECT_EQ(sem_a, 0);
    tick(); // A tests again and blocks again
    EXPECT_EQ(trail, "");
    EXPECT_EQ(blocked_keys().size(), 1u);
    sem_signal(&sem_a);
    tick();
    EXPECT_EQ(trail, "A");
}

KERNEL_TEST(Semaphores, CountersWithWaitersNeverShareAKey) {
    kernel_run(1);
    // Two counters exactly 2^33 bytes apart: the low 32 bits of their
    // addresses (halved or not) are the same.
    long page = sysconf(_SC_PAGESIZE);
    void *lo = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(lo, MAP_FAILED);
    void *want = static_cast<char *>(lo) + (uintptr_t(1) << 33);
    void *hi = mmap(want, page, PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (hi != want) GTEST_SKIP() << "no room 8 GiB away";
    sem_of[0] = static_cast<uint16_t *>(lo);
    sem_of[1] = static_cast<uint16_t *>(hi);
    *sem_of[0] = *sem_of[1] = 0;
    task_create(taker, 'A');
    task_create(taker, 'B');
    tick();
    KeyPairs b = blocked_keys();
    ASSERT_EQ(b.size(), 2u);
    EXPECT_NE(b[0].first, b[1].first);
    sem_signal(sem_of[1]);
    tick();
    EXPECT_EQ(trail, "B");
}

// ---- Many counters at once: addresses that share their low bits (a
// 512-byte and a 128 KiB stride), neighbours in one array, and counters with
// two waiters. Each waiter is found again under its counter's own key.

uint16_t field[1 << 18];
std::vector<uint16_t *> counter_of; // by task, from 1 (its serial key)
std::vector<int> passes;            // tasks in the order they got through

void passer(uint32_t task) {
    for (;;) {
        sem_wait(counter_of[task]);
        passes.push_back(int(task));
    }
}

void pass_once(uint32_t task) {
    sem_wait(counter_of[task]);
    passes.push_back(int(task));
}

KERNEL_TEST(Semaphores, ManyCountersKeepTheirWaitersApart) {
    std::vector<uint16_t *> counters;
    for (int i = 0; i < 40; ++i) counters.push_back(&field[i * 256]);
    for (int i = 1; i < 4; ++i) counters.push_back(&field[i * 65536 + 1]);
    for (int i = 0; i < 20; ++i) counters.push_back(&field[3000 + i]);
    counter_of.assign(1, nullptr);
    for (uint16_t *c : counters) counter_of.push_back(c);
    for (int i = 0; i < 6; ++i) counter_of.push_back(counters[i * 7]); // second waiters
    kernel_run(1);
    for (size_t t = 1; t < counter_of.size(); ++t) ASSERT_EQ(task_create(passer, t), int32_t(t));
    tick(); // every task blocks in turn

    KeyPairs b = blocked_keys();
    ASSERT_EQ(b.size(), counter_of.size() - 1);
    std::map<uint32_t, uint16_t *> counter_under; // wait key -> counter
    std::map<uint32_t, uint32_t> key_of;          // task -> wait key
    for (auto [key, task] : b) {
        key_of[task] = key;
        auto [it, fresh] = counter_under.emplace(key, counter_of[task]);
        EXPECT_EQ(it->second, counter_of[task]) << "two counters share key " << key;
    }
    EXPECT_EQ(counter_under.size(), counters.size()); // one key per counter

    // Signalled in an order unlike the one they blocked in: each signal wakes
    // the first waiter of its own counter, and only that one.
    std::vector<int> want;
    for (size_t i = 0; i < counters.size(); ++i) {
        size_t k = (i * 17) % counters.size();
        sem_signal(counters[k]);
        want.push_back(int(k + 1));
        EXPECT_EQ(ring_keys().back(), k + 1) << "signal on counter " << k;
    }
    tick();
    EXPECT_EQ(passes, want);
    // The second waiters, under the keys their counters had all along.
    for (int i = 0; i < 6; ++i) {
        uint32_t second = uint32_t(counters.size() + 1 + i);
        EXPECT_EQ(blocked_keys()[0], (std::pair<uint32_t, uint32_t>{key_of[second], second}));
        passes.clear();
        sem_signal(counters[i * 7]);
        tick();
        EXPECT_EQ(passes, std::vector<int>{int(second)});
    }
}

// Hundreds of counters waited on one after another while one task waits on
// its counter the whole time: its key stays, and a signal still finds it.
KERNEL_TEST(Semaphores, ALongWaitOutlastsTheCountersAroundIt) {
    counter_of.assign(3, nullptr);
    counter_of[1] = &field[0]; // the long wait
    kernel_run(1);
    task_create(passer, 1);
    tick();
    KeyPairs b = blocked_keys();
    ASSERT_EQ(b.size(), 1u);
    uint32_t long_key = b[0].first;
    for (int round = 0; round < 600; ++round) {
        // A new counter each round, many of them sharing the long one's low bits.
        counter_of[2] = &field[1 + round * (round % 2 ? 256 : 37)];
        int32_t t = task_create(pass_once, 2);
        tick(); // it blocks behind the long waiter
        b = blocked_keys();
        ASSERT_EQ(b.size(), 2u) << "round " << round;
        EXPECT_EQ(b[0].first, long_key);
        EXPECT_NE(b[1].first, long_key);
        sem_signal(counter_of[2]);
        EXPECT_EQ(ring_keys().back(), uint32_t(t));
        passes.clear();
        tick(); // through once, and it ends
        ASSERT_EQ(passes, std::vector<int>{2});
    }
    sem_signal(counter_of[1]);
    passes.clear();
    tick();
    EXPECT_EQ(passes, std::vector<int>{1});
}

// The key a counter gets when a task waits on it alone: the task waits
// once, and is let through.
uint32_t solo_key(uint16_t *counter) {
    counter_of[2] = counter;
    task_create(pass_once, 2);
    tick();
    uint32_t key = blocked_keys().back().first;
    sem_signal(counter);
    tick();
    return key;
}

// Two counters that would take the same slot, while a hundred and thirty
// others are waited on the whole time: once the first one's waiter has gone
// through, the second one's is still found.
KERNEL_TEST(Semaphores, CountersThatWantOneSlotStayApart) {
    constexpr int BACKGROUND = 130;
    counter_of.assign(4, nullptr);
    for (int i = 0; i < BACKGROUND; ++i) counter_of.push_back(&field[2 * i]);
    kernel_run(1);
    for (int i = 0; i < BACKGROUND; ++i) task_create(passer, 4 + i);
    tick();
    ASSERT_EQ(blocked_keys().size(), size_t(BACKGROUND));
    std::map<uint32_t, uint16_t *> seen;
    uint16_t *a = nullptr, *b = nullptr;
    // Fewer slots than these are left free, so two of them want the same.
    for (int i = 0; !b && i <= 256 - BACKGROUND; ++i) {
        uint16_t *c = &field[100000 + 3 * i];
        auto [it, fresh] = seen.emplace(solo_key(c), c);
        if (!fresh) a = it->second, b = c;
    }
    ASSERT_NE(b, nullptr);
    counter_of[1] = a;
    counter_of[3] = b;
    task_create(pass_once, 1);
    task_create(pass_once, 3);
    tick();
    KeyPairs keys = blocked_keys();
    ASSERT_EQ(keys.size(), size_t(BACKGROUND + 2));
    EXPECT_NE(keys[BACKGROUND].first, keys[BACKGROUND + 1].first);
    passes.clear();
    sem_signal(a);
    tick();
    sem_signal(b);
    tick();
    EXPECT_EQ(passes, (std::vector<int>{1, 3}));
}

} // namespace
