// The kernel's exchanges beside the same exchanges between two POSIX threads
// pinned to one core. Ticks are raised by hand (manual timer), so no stray
// preemption lands in a measurement.
#include "kernel.h"
#include "machine.h"

#include <benchmark/benchmark.h>

#include <pthread.h>
#include <sched.h>
#include <semaphore.h>

namespace {

uint16_t ping, pong;
void sem_partner(uint32_t) {
    for (;;) {
        sem_wait(&ping);
        sem_signal(&pong);
    }
}

void mbox_partner(uint32_t) {
    for (;;) mbox_send(2, mbox_receive(1));
}

constexpr uint32_t PARKED = 0x7A4B;
bool ticking = false;
void ticker(uint32_t) {
    for (;;) {
        if (!ticking) {
            cpu_cli();
            task_block(PARKED);
            cpu_sti();
        }
        cpu_irq(0);
    }
}

// Once per process: the kernel starts once.
void start_kernel() {
    static bool started = false;
    if (started) return;
    started = true;
    pc_timer_manual(true);
    kernel_run(1);
    task_create(sem_partner, 0);
    task_create(mbox_partner, 0);
    for (int i = 0; i < 5; ++i) task_create(ticker, 0);
    cpu_irq(0); // let each reach its first wait
}

void BM_kernel_sem_roundtrip(benchmark::State &state) {
    start_kernel();
    for (auto _ : state) {
        sem_signal(&ping);
        sem_wait(&pong);
    }
}
BENCHMARK(BM_kernel_sem_roundtrip);

void BM_kernel_mbox_roundtrip(benchmark::State &state) {
    start_kernel();
    uint32_t v = 0;
    for (auto _ : state) {
        mbox_send(1, ++v);
        benchmark::DoNotOptimize(mbox_receive(2));
    }
}
BENCHMARK(BM_kernel_mbox_roundtrip);

// Six tasks in the ring (main and five tickers); every task raises the next
// tick, so one pass of the loop is six ticks.
void BM_kernel_tick_six_tasks(benchmark::State &state) {
    start_kernel();
    ticking = true;
    cpu_cli();
    for (int i = 0; i < 5; ++i) task_wake(PARKED);
    cpu_sti();
    for (auto _ : state) cpu_irq(0);
    ticking = false;
    cpu_irq(0); // each parks again
    state.SetItemsProcessed(state.iterations() * 6);
}
BENCHMARK(BM_kernel_tick_six_tasks);

// ---- The peer: two threads on one core, through POSIX semaphores.
sem_t pping, ppong;
bool pstop;

void pin_to(int cpu) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    sched_setaffinity(0, sizeof set, &set);
}

void *posix_partner(void *cpu) {
    pin_to(*static_cast<int *>(cpu));
    for (;;) {
        sem_wait(&pping);
        if (pstop) return nullptr;
        sem_post(&ppong);
    }
}

void BM_posix_sem_roundtrip(benchmark::State &state) {
    cpu_set_t saved;
    sched_getaffinity(0, sizeof saved, &saved);
    int cpu = sched_getcpu();
    pin_to(cpu);
    sem_init(&pping, 0, 0);
    sem_init(&ppong, 0, 0);
    pstop = false;
    pthread_t t;
    pthread_create(&t, nullptr, posix_partner, &cpu);
    for (auto _ : state) {
        sem_post(&pping);
        sem_wait(&ppong);
    }
    pstop = true;
    sem_post(&pping);
    pthread_join(t, nullptr);
    sem_destroy(&pping);
    sem_destroy(&ppong);
    sched_setaffinity(0, sizeof saved, &saved);
}
BENCHMARK(BM_posix_sem_roundtrip);

} // namespace

BENCHMARK_MAIN();
