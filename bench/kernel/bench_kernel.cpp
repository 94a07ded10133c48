// The kernel's exchanges, its tick and its walks, beside the same exchanges
// between two POSIX threads pinned to one core. Ticks are raised by hand
// (manual timer) unless a benchmark sends the host signal itself, so no stray
// preemption lands in a measurement. Each benchmark creates the tasks it
// needs and lets them end, so the lists hold only what it measures.
//
// TOVRA_BENCH_TRACE=1 starts the trace port first, with a thread on another
// core (the second the process may use) that drains it as observe/'s thread
// would, so that the hooks write every record; the kernel runs on the first.
// bench_kernel_notrace is built on the kernel with its trace hooks compiled
// away: the kernel as it was before them.
#include "kernel.h"
#include "machine.h"

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <vector>

namespace {

// The calling thread onto one core.
void pin_to(int cpu) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    sched_setaffinity(0, sizeof set, &set);
}

// Takes the records and throws them away: everything there is, then a pause
// far shorter than the queue takes to fill at the benchmarks' pace, so that
// nothing is dropped and the two cores seldom share a line.
void *drain(void *core) {
    if (int c = *static_cast<int *>(core); c >= 0) pin_to(c);
    static PcTraceEntry batch[4096];
    for (;;) {
        while (pc_trace_drain(batch, 4096) == 4096) {
        }
        timespec nap = {0, 20000};
        nanosleep(&nap, nullptr);
    }
    return nullptr;
}

// The n-th of the cores the process may use, -1 for none: the round trips
// keep to the first whether or not the drain runs, so that a mode without it
// is not measured on a thread the host moves between cores.
int nth_core(int n) {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return -1;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &set) && n-- == 0) return c;
    return -1;
}

void start_trace(int drain_core) {
    const char *on = getenv("TOVRA_BENCH_TRACE");
    // The queue observe/ asks for.
    if (!on || *on != '1' || !pc_trace_start(1u << 16)) return;
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    static int core = drain_core;
    pthread_t t;
    pthread_create(&t, nullptr, drain, &core);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

void start_kernel() {
    static bool started = false;
    if (started) return;
    started = true;
    int first = nth_core(0), second = nth_core(1);
    if (first >= 0) pin_to(first);
    start_trace(second); // before the kernel's first hook asks for the port
    pc_timer_manual(true);
    kernel_run(1);
}

// Records the trace port wrote and dropped while a benchmark ran.
void count_records(benchmark::State &state, uint64_t written, uint64_t dropped) {
    state.counters["records_per_iteration"] =
        double(pc_trace_written() - written) / double(state.iterations());
    state.counters["dropped"] = double(pc_trace_dropped() - dropped);
}

// Ends the benchmark's tasks: each sees `stop` when it next runs and returns.
bool stop = false;
void end_tasks() {
    stop = true;
    cpu_irq(0);
    stop = false;
}

uint16_t ping, pong;
void sem_partner(uint32_t) {
    for (;;) {
        sem_wait(&ping);
        if (stop) return;
        sem_signal(&pong);
    }
}

// A round trip is two handoffs, each one switch.
void BM_kernel_sem_roundtrip(benchmark::State &state) {
    start_kernel();
    task_create(sem_partner, 0);
    uint64_t written = pc_trace_written(), dropped = pc_trace_dropped();
    for (auto _ : state) {
        sem_signal(&ping);
        sem_wait(&pong);
    }
    count_records(state, written, dropped);
    stop = true;
    sem_signal(&ping);
    end_tasks();
}
BENCHMARK(BM_kernel_sem_roundtrip);

// Each send creates the mailbox and each receive deletes it.
void mbox_partner(uint32_t) {
    for (;;) {
        uint32_t v = mbox_receive(1);
        if (stop) return;
        mbox_send(2, v);
    }
}

void BM_kernel_mbox_roundtrip(benchmark::State &state) {
    start_kernel();
    task_create(mbox_partner, 0);
    uint32_t v = 0;
    uint64_t written = pc_trace_written(), dropped = pc_trace_dropped();
    for (auto _ : state) {
        mbox_send(1, ++v);
        benchmark::DoNotOptimize(mbox_receive(2));
    }
    count_records(state, written, dropped);
    stop = true;
    mbox_send(1, 0);
    end_tasks();
}
BENCHMARK(BM_kernel_mbox_roundtrip);

// ---- The tick with six tasks in the ring (main and five tickers): every
// task raises the next tick, so one pass of the loop is six ticks.
bool by_signal = false;
pthread_t cpu_thread;

void raise_tick() {
    if (by_signal)
        pthread_kill(cpu_thread, pc_irq_signal(0));
    else
        cpu_irq(0);
}

void ticker(uint32_t) {
    while (!stop) raise_tick();
}

void run_ticks(benchmark::State &state, bool signal) {
    start_kernel();
    cpu_thread = pthread_self();
    by_signal = signal;
    for (int i = 0; i < 5; ++i) task_create(ticker, 0);
    for (auto _ : state) raise_tick();
    by_signal = false;
    end_tasks();
    state.SetItemsProcessed(state.iterations() * 6);
}

// The handler's own part: IRQ 0 raised on the virtual PC.
void BM_kernel_tick_handler(benchmark::State &state) { run_ticks(state, false); }
BENCHMARK(BM_kernel_tick_handler);

// From the host signal to the resumed task.
void BM_kernel_tick_signal(benchmark::State &state) { run_ticks(state, true); }
BENCHMARK(BM_kernel_tick_signal);

// The peer: the same host signal into a handler that does nothing.
volatile sig_atomic_t hits = 0;
void noop_handler(int) { hits = hits + 1; }

void BM_host_signal_noop(benchmark::State &state) {
    int sig = pc_irq_signal(0);
    struct sigaction sa = {}, old;
    sa.sa_handler = noop_handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_NODEFER | SA_RESTART;
    sigaction(sig, &sa, &old);
    pthread_t self = pthread_self();
    for (auto _ : state) pthread_kill(self, sig);
    sigaction(sig, &old, nullptr);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_host_signal_noop);

// ---- One schedule walk over the whole ring: every task but main sleeps
// until the farthest time the clock can tell from now (2^31 - 1 ms ahead),
// so each tick walks them all and comes back to main; the clock is set back
// long before it gets there. The sleepers never run, so they need no stacks:
// records made here and put into the ring as task creation would.
void BM_kernel_schedule_walk(benchmark::State &state) {
    start_kernel();
    int n = int(state.range(0));
    std::vector<Task *> sleepers;
    cpu_cli();
    const uint32_t from = msclock;
    for (int i = 1; i < n; ++i) {
        Task *t = new (std::nothrow) Task(TCB{nullptr, T_SLEEPING, from + 0x7FFFFFFFu, nullptr});
        t->setnext(readyq.first());
        readyq.append_ready(t);
        t->tcb().tstate = T_SLEEPING;
        sleepers.push_back(t);
    }
    cpu_sti();
    uint32_t ticks = 0;
    for (auto _ : state) {
        cpu_irq(0);
        if ((++ticks & 0xFFFFF) == 0) { // 16 virtual hours: far from 2^31 ms
            cpu_cli();
            msclock = from;
            cpu_sti();
        }
    }
    cpu_cli();
    for (Task *t : sleepers) delete readyq.remove(t);
    cpu_sti();
    state.SetComplexityN(n);
    state.counters["ns_per_task"] = benchmark::Counter(
        double(state.iterations()) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_kernel_schedule_walk)->Arg(6)->Arg(60)->Arg(600)->Complexity(benchmark::oN);

// ---- mbox_send counts the queue before appending: a send and a receive on
// a mailbox kept at `len` messages.
void BM_kernel_mbox_send_queue(benchmark::State &state) {
    start_kernel();
    int len = int(state.range(0));
    for (int i = 1; i < len; ++i) mbox_send(9, 0);
    for (auto _ : state) {
        mbox_send(9, 1);
        benchmark::DoNotOptimize(mbox_receive(9));
    }
    for (int i = 1; i < len; ++i) mbox_receive(9);
    state.SetComplexityN(len);
    state.counters["ns_per_message"] =
        benchmark::Counter(double(state.iterations()) * len,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_kernel_mbox_send_queue)->Arg(1)->Arg(100)->Arg(1000)->Complexity(benchmark::oN);

// ---- The peer: two threads on one core, through POSIX semaphores.
sem_t pping, ppong;
bool pstop;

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
// Both threads' time counts: wall time on one core.
BENCHMARK(BM_posix_sem_roundtrip)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
