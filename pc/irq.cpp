// The interrupt flag, the interrupt controller's pending lines and the vector
// table. Everything here runs on the CPU thread, partly inside host signals
// that stand for IRQ 0 and IRQ 1, so it uses only lock-free atomics.
#include "internal.h"
#include "machine.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <pthread.h>

std::atomic<uint32_t> cpu_waits{0};

namespace pc_flag {
std::atomic<bool> flag_if{true};
std::atomic<uint32_t> pending{0}; // one request per line
} // namespace pc_flag

using pc_flag::barrier;
using pc_flag::flag_if;
using pc_flag::pending;

namespace {
std::atomic<uint32_t> serviced{0};
uint32_t idle_seen = 0;
std::atomic<isr_t> vectors[256];
pthread_t cpu_thread; // the one thread that runs the system, and takes its interrupts

constexpr int LINES = 2;
const int line_signal[LINES] = {SIGALRM, SIGUSR2};

void service(int line) {
    serviced.fetch_add(1, std::memory_order_relaxed);
    cpu_waits.fetch_add(1, std::memory_order_relaxed);
    if (line == 0) clock_tick_taken();
    vectors[8 + line].load(std::memory_order_relaxed)();
}

} // namespace

namespace {
// The flag is clear and this caller took it: service one pending line, IRQ 0
// first, then set the flag again (the handler's IRET). Returns whether more
// are pending and the flag could be taken again for them.
bool service_taken() {
    uint32_t p = pending.load(std::memory_order_relaxed);
    if (p != 0) {
        int line = (p & 1u) ? 0 : 1;
        pending.fetch_and(~(1u << line), std::memory_order_relaxed);
        service(line); // may switch stacks and come back much later
    }
    flag_if.store(true, std::memory_order_relaxed);
    barrier();
    return pending.load(std::memory_order_relaxed) != 0 && flag_if.exchange(false);
}
} // namespace

// Delivers pending lines while the flag is set. The flag is taken with one
// exchange: a signal nested at any point either sees it set and delivers for
// itself (leaving it set again), or sees it clear and only marks its line,
// which the loop then finds.
void pc_flag::deliver() {
    if (pending.load(std::memory_order_relaxed) == 0 || !flag_if.exchange(false)) return;
    while (service_taken()) {
    }
}

namespace {
sigset_t irq_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : line_signal) sigaddset(&set, sig);
    return set;
}

// The host blocks both IRQ signals when it enters this handler, as the CPU
// clears IF when it takes an interrupt: nothing nests into its first steps,
// however late the host runs it. Once the line is taken they are unblocked,
// because the handler may switch to a task that switched voluntarily and so
// never returns through this frame; from then on the virtual flag masks.
// Without that entry block, a timer firing faster than a loaded host ran the
// handler stacked frame upon frame until a task stack overflowed.
void on_irq_signal(int sig) {
    int saved_errno = errno;
    if (sig == line_signal[0] && !clock_tick_due()) return;
    pending.fetch_or(1u << (sig == line_signal[0] ? 0 : 1), std::memory_order_relaxed);
    barrier();
    // The flag is taken before the unblock, so a signal that lands right
    // after it only marks its line.
    if (flag_if.exchange(false)) {
        sigset_t set = irq_signals();
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        while (service_taken()) {
        }
    }
    errno = saved_errno;
}

void no_handler() {}
} // namespace

void irq_raise(int line) {
    pending.fetch_or(1u << line, std::memory_order_relaxed);
    barrier();
    pc_flag::deliver();
}

int irq_signal(int line) { return line_signal[line]; }
int pc_irq_signal(int line) { return irq_signal(line); }
uint32_t pc_irq_serviced() { return serviced.load(); }

void irq_kick(int line) { pthread_kill(cpu_thread, line_signal[line]); }

void irq_install_host() {
    cpu_thread = pthread_self();
    for (auto &v : vectors) v.store(no_handler, std::memory_order_relaxed);
    struct sigaction sa = {};
    sa.sa_handler = on_irq_signal;
    sa.sa_mask = irq_signals();
    sa.sa_flags = SA_RESTART;
    for (int sig : line_signal) sigaction(sig, &sa, nullptr);
}

void cpu_irq(int line) {
    if (line >= 0 && line < LINES) irq_raise(line);
}

isr_t dos_getvect(uint8_t n) { return vectors[n].load(std::memory_order_relaxed); }
// The system hooks the keyboard once its first screen is drawn: the front
// end is woken to show it at once rather than at its next look.
void dos_setvect(uint8_t n, isr_t isr) {
    vectors[n].store(isr, std::memory_order_relaxed);
    if (n == 0x09 && frontend_attached()) frontend_wake();
}

void cpu_idle() {
    sigset_t irqs = irq_signals(), old;
    // Blocked while the counter is checked, so a signal cannot slip in
    // between the check and the wait.
    pthread_sigmask(SIG_BLOCK, &irqs, &old);
    // A tick the chip owes is requested already: the halt ends at once.
    // Marked while blocked, so that a signal coming for the same tick
    // only finds its line requested.
    bool tick = clock_tick_owed();
    if (tick) pending.fetch_or(1u, std::memory_order_relaxed);
    if (!tick && serviced.load() == idle_seen) {
        sigset_t wait = old;
        for (int sig : line_signal) sigdelset(&wait, sig);
        sigsuspend(&wait);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    cpu_waits.fetch_add(1, std::memory_order_relaxed);
    if (tick) pc_flag::deliver();
    idle_seen = serviced.load();
}
