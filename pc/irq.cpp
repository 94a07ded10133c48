// The interrupt flag, the interrupt controller's pending lines and the vector
// table. Everything here runs on the CPU thread, partly inside host signals
// that stand for IRQ 0 and IRQ 1, so it uses only lock-free atomics.
#include "internal.h"
#include "machine.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <pthread.h>

namespace {
std::atomic<bool> flag_if{true};
std::atomic<uint32_t> pending{0}; // bit n: IRQ n requested, one request per line
std::atomic<uint32_t> serviced{0};
uint32_t idle_seen = 0;
std::atomic<isr_t> vectors[256];

constexpr int LINES = 2;
const int line_signal[LINES] = {SIGALRM, SIGUSR2};

inline void barrier() {
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

void service(int line) {
    serviced.fetch_add(1, std::memory_order_relaxed);
    vectors[8 + line].load(std::memory_order_relaxed)();
}

// Services pending lines, IRQ 0 first, with the flag already taken by the
// caller; gives it back as the handler's IRET does. A signal nested at any
// point either sees the flag set and delivers for itself (leaving it set
// again), or sees it clear and only marks its line, which the loop finds.
void service_pending() {
    for (;;) {
        uint32_t p = pending.load(std::memory_order_relaxed);
        if (p != 0) {
            int line = (p & 1u) ? 0 : 1;
            pending.fetch_and(~(1u << line), std::memory_order_relaxed);
            service(line); // may switch stacks and come back much later
        }
        flag_if.store(true, std::memory_order_relaxed);
        barrier();
        if (pending.load(std::memory_order_relaxed) == 0 || !flag_if.exchange(false)) return;
    }
}

// Delivers pending lines while the flag is set, taken with one exchange.
void deliver() {
    if (pending.load(std::memory_order_relaxed) != 0 && flag_if.exchange(false)) service_pending();
}

// The host blocks the signal from its delivery until the flag is taken, so
// ticks that come faster than the handler starts (a busy host) find the flag
// clear and only mark their line: frames cannot pile up on a task's stack.
// It is unblocked before any switch, as every task must run with it open.
void on_irq_signal(int sig) {
    int saved_errno = errno;
    pending.fetch_or(1u << (sig == line_signal[0] ? 0 : 1), std::memory_order_relaxed);
    barrier();
    if (flag_if.exchange(false)) {
        sigset_t own;
        sigemptyset(&own);
        sigaddset(&own, sig);
        pthread_sigmask(SIG_UNBLOCK, &own, nullptr);
        service_pending();
    }
    errno = saved_errno;
}

void no_handler() {}
} // namespace

void irq_raise(int line) {
    pending.fetch_or(1u << line, std::memory_order_relaxed);
    barrier();
    deliver();
}

int irq_signal(int line) {
    return line_signal[line];
}
int pc_irq_signal(int line) {
    return irq_signal(line);
}
uint32_t pc_irq_serviced() {
    return serviced.load();
}

void irq_install_host() {
    for (auto &v : vectors) v.store(no_handler, std::memory_order_relaxed);
    // The virtual flag does the masking; the host blocks a line's signal only
    // from its delivery until the handler has taken the flag.
    struct sigaction sa = {};
    sa.sa_handler = on_irq_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : line_signal) sigaction(sig, &sa, nullptr);
}

void cpu_cli() {
    flag_if.store(false, std::memory_order_relaxed);
    barrier();
}

void cpu_sti() {
    barrier();
    flag_if.store(true, std::memory_order_relaxed);
    barrier();
    deliver();
}

bool cpu_if() {
    return flag_if.load(std::memory_order_relaxed);
}

void cpu_int(isr_t isr) {
    // The pushed flags live on this stack, so a switch inside isr restores
    // each task's own flag when it is resumed.
    bool pushed = flag_if.load(std::memory_order_relaxed);
    barrier();
    isr();
    barrier();
    flag_if.store(pushed, std::memory_order_relaxed);
    barrier();
    if (pushed) deliver();
}

void cpu_irq(int line) {
    if (line >= 0 && line < LINES) irq_raise(line);
}

isr_t dos_getvect(uint8_t n) {
    return vectors[n].load(std::memory_order_relaxed);
}
void dos_setvect(uint8_t n, isr_t isr) {
    vectors[n].store(isr, std::memory_order_relaxed);
}

void cpu_idle() {
    sigset_t irqs, old;
    sigemptyset(&irqs);
    for (int sig : line_signal) sigaddset(&irqs, sig);
    // Blocked while the counter is checked, so a signal cannot slip in
    // between the check and the wait.
    pthread_sigmask(SIG_BLOCK, &irqs, &old);
    if (serviced.load() == idle_seen) {
        sigset_t wait = old;
        for (int sig : line_signal) sigdelset(&wait, sig);
        sigsuspend(&wait);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    idle_seen = serviced.load();
}
