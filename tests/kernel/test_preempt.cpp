// Under the real host timer at a fast tick: five tasks pass one grant round a
// ring of semaphores and one value round a ring of mailboxes, preempted at
// random points, while the main task idles. Runs in this process: the host
// timer does not survive a fork.
#include "kalloc.h"
#include "kernel.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

constexpr int N = 5;
uint16_t sem[N];
int turn = 0;            // whose grant it is; only its holder writes it
uint32_t sem_passes = 0; // bumped slowly, so a second holder would lose updates
uint32_t sem_by[N], mbox_by[N];
uint32_t mbox_next = 0; // the value the next receive must see
uint32_t errors = 0;    // a grant or value out of turn
uint32_t preempted_holding = 0;
bool stop = false;
bool quitting = false;
int leaving = 0;

uint32_t clock_now() {
    cpu_cli();
    uint32_t t = msclock;
    cpu_sti();
    return t;
}

// The ticks that land here are preemptions inside the section.
void slow_increment(uint32_t &counter) {
    uint32_t seen = counter;
    uint32_t t0 = clock_now();
    for (volatile int spin = 0; spin < 2000; spin = spin + 1) {
    }
    if (clock_now() != t0) ++preempted_holding;
    counter = seen + 1;
}

void worker(uint32_t i) {
    const uint32_t next = (i + 1) % N;
    for (;;) {
        sem_wait(&sem[i]);
        if (turn != int(i)) ++errors;
        turn = int(next);
        slow_increment(sem_passes);
        ++sem_by[i];
        if (stop) quitting = true;
        bool leave = quitting;
        bool last = leave && ++leaving == N; // the last leaves nothing behind
        if (!last) sem_signal(&sem[next]);

        uint32_t v = mbox_receive(i);
        if (v != mbox_next) ++errors;
        mbox_next = v + 1;
        ++mbox_by[i];
        if (!last) mbox_send(next, v + 1);
        if (leave) return;
    }
}

double seconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

int tasks_in_ring() {
    cpu_cli();
    int n = 0;
    Task *h = readyq.first();
    for (Task *t = h; t; t = t->getnext() == h ? nullptr : t->getnext()) ++n;
    cpu_sti();
    return n;
}

TEST(Preemption, GrantsAndValuesNeitherLostNorDoubled) {
    kernel_run(1);
    ASSERT_EQ(timerhooked, 1);
    cpu_cli();
    timer_rate(2000);
    cpu_sti();
    int32_t nodes = kernel_live_nodes();
    sem[0] = 1;
    mbox_send(0, 0);
    for (int i = 0; i < N; ++i) ASSERT_GT(task_create(worker, i), 0);

    // No heap, no stdio from here until the workers are gone: the main task
    // can be preempted anywhere, like every other. At least two seconds, and
    // on a busy host as long as the checks below need, two minutes at most.
    auto enough = [] {
        cpu_cli();
        bool e = sem_passes > 1000 && preempted_holding > 10;
        cpu_sti();
        return e;
    };
    double start = seconds();
    while ((seconds() - start < 2.0 || !enough()) && seconds() - start < 120.0) cpu_idle();
    cpu_cli();
    stop = true;
    cpu_sti();
    double stopped = seconds();
    while (tasks_in_ring() > 1 && seconds() - stopped < 30.0) cpu_idle();
    for (uint32_t t = clock_now(); clock_now() - t < 3 * 55;) cpu_idle(); // the last one reaped
    kernel_run(0);

    ASSERT_EQ(tasks_in_ring(), 1) << "a grant was lost: the ring stalled";
    EXPECT_EQ(errors, 0u);
    uint32_t sem_sum = 0, mbox_sum = 0;
    for (int i = 0; i < N; ++i) {
        sem_sum += sem_by[i];
        mbox_sum += mbox_by[i];
        EXPECT_EQ(sem[i], 0) << "a unit left on semaphore " << i;
    }
    EXPECT_EQ(sem_sum, sem_passes) << "two holders at once";
    EXPECT_EQ(mbox_sum, mbox_next);
    EXPECT_EQ(sem_sum, mbox_sum);
    EXPECT_GT(sem_sum, 1000u);
    EXPECT_GT(preempted_holding, 10u) << "the tick never preempted a holder";
    EXPECT_EQ(kernel_live_nodes(), nodes) << "messages or tasks not freed";
    EXPECT_EQ(kernel_live_stacks(), 0);
    EXPECT_EQ(mboxes.first(), nullptr);
    EXPECT_EQ(mboxes.err, 0);
    RecordProperty("passes", int(sem_sum));
    std::printf("passes %u, preempted holding %u\n", sem_sum, preempted_holding);
}

} // namespace
