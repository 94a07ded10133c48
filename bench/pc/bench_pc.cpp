// What the virtual PC's basic operations cost.
#include "machine.h"
#include "pc.h"

#include <benchmark/benchmark.h>
#include <csignal>
#include <pthread.h>

namespace {

void BM_CliSti(benchmark::State &state) {
    pc_timer_manual(true);
    for (auto _ : state) {
        cpu_cli();
        cpu_sti();
    }
}
BENCHMARK(BM_CliSti);

// The peer: the same bracket made with the host signal mask.
void BM_SigmaskBlockRestore(benchmark::State &state) {
    sigset_t irqs, old;
    sigemptyset(&irqs);
    sigaddset(&irqs, pc_irq_signal(0));
    sigaddset(&irqs, pc_irq_signal(1));
    for (auto _ : state) {
        pthread_sigmask(SIG_BLOCK, &irqs, &old);
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }
}
BENCHMARK(BM_SigmaskBlockRestore);

constexpr uint32_t STACK = 64 * 1024;
void *sps[2];
int running = 0;

void *other(void *sp) {
    sps[running] = sp;
    running ^= 1;
    return sps[running];
}

void bouncer(uint32_t) {
    for (;;) cpu_switch(other);
}
void no_exit() {}

// There and back: two switches per iteration.
void BM_SwitchRoundTrip(benchmark::State &state) {
    pc_timer_manual(true);
    void *base = cpu_stack_alloc(STACK);
    sps[1] = cpu_initframe(static_cast<char *>(base) + STACK, bouncer, 0, no_exit);
    running = 0;
    cpu_cli();
    for (auto _ : state) cpu_switch(other);
    cpu_sti();
    cpu_stack_free(base, STACK);
}
BENCHMARK(BM_SwitchRoundTrip);

// ---- The peer of every switch figure: a fixed assembly switch that saves
// the same state as cpu_switch, between the benchmark and one other stack.
extern "C" void bare_switch(void **save, void *to);

void *bare_main_sp, *bare_other_sp;

void bare_bouncer() {
    for (;;) bare_switch(&bare_other_sp, bare_main_sp);
}

#if defined(__x86_64__)
// The other stack as bare_switch leaves one: control words, six registers,
// and the address it returns to, entered as if called.
void *bare_frame(void *top) {
    auto *sp = reinterpret_cast<uint64_t *>(reinterpret_cast<uintptr_t>(top) & ~uintptr_t(15));
    *--sp = 0; // bare_bouncer's own return address: it never returns
    *--sp = reinterpret_cast<uint64_t>(&bare_bouncer);
    sp -= 6;
    uint32_t mxcsr;
    uint16_t fpucw;
    asm volatile("stmxcsr %0" : "=m"(mxcsr));
    asm volatile("fnstcw %0" : "=m"(fpucw));
    *--sp = uint64_t(mxcsr) | uint64_t(fpucw) << 32;
    return sp;
}
#elif defined(__aarch64__)
// The other stack as bare_switch leaves one: FPCR, the callee-saved
// registers with x30 the address it returns to, entered as if called.
void *bare_frame(void *top) {
    auto *sp =
        reinterpret_cast<uint64_t *>((reinterpret_cast<uintptr_t>(top) & ~uintptr_t(15)) - 176);
    for (int i = 0; i < 22; i++) sp[i] = 0;
    uint64_t fpcr;
    asm volatile("mrs %0, fpcr" : "=r"(fpcr));
    sp[0] = fpcr;
    sp[13] = reinterpret_cast<uint64_t>(&bare_bouncer);
    return sp;
}
#endif

// There and back: two switches per iteration, as in BM_SwitchRoundTrip.
void BM_BareSwitchRoundTrip(benchmark::State &state) {
    void *base = cpu_stack_alloc(STACK);
    bare_other_sp = bare_frame(static_cast<char *>(base) + STACK);
    for (auto _ : state) bare_switch(&bare_main_sp, bare_other_sp);
    cpu_stack_free(base, STACK);
}
BENCHMARK(BM_BareSwitchRoundTrip);

volatile int hits = 0;
void counting_isr() { ++hits; }

// The virtual part of an interrupt alone: raise, deliver, return.
void BM_IrqRaise(benchmark::State &state) {
    pc_timer_manual(true);
    isr_t old = dos_getvect(0x08);
    dos_setvect(0x08, counting_isr);
    for (auto _ : state) cpu_irq(0);
    dos_setvect(0x08, old);
}
BENCHMARK(BM_IrqRaise);

// A host signal into a handler at vector 08h.
void BM_IrqFromHostSignal(benchmark::State &state) {
    pc_timer_manual(true);
    isr_t old = dos_getvect(0x08);
    dos_setvect(0x08, counting_isr);
    int sig = pc_irq_signal(0);
    pthread_t self = pthread_self();
    for (auto _ : state) pthread_kill(self, sig);
    dos_setvect(0x08, old);
}
BENCHMARK(BM_IrqFromHostSignal);

// The peer: the same signal into a bare host handler that does nothing.
void raw_handler(int) { ++hits; }
void BM_RawHostSignal(benchmark::State &state) {
    struct sigaction sa = {}, old;
    sa.sa_handler = raw_handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_NODEFER | SA_RESTART;
    sigaction(SIGUSR1, &sa, &old);
    pthread_t self = pthread_self();
    for (auto _ : state) pthread_kill(self, SIGUSR1);
    sigaction(SIGUSR1, &old, nullptr);
}
BENCHMARK(BM_RawHostSignal);

} // namespace
