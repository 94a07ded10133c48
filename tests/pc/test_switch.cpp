// Stack switching between bare stacks, without a timer.
#include "internal.h"
#include "machine.h"
#include "pc.h"

#include <cfenv>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t STACK = 64 * 1024;
// Each slot holds the stack pointer of a side that is parked. The slot of the running side is
// stale until to_other saves into it, so a test must set task_sp before its first switch.
void *main_sp, *task_sp;
bool in_task = false;
std::vector<int> log;

// cpu_switch calls this with the stack pointer of the side that leaves and resumes the side whose
// pointer it returns. in_task picks both slots, so it may flip only after the load and the store:
// flipped earlier, a side would be handed its own pointer back.
void *to_other(void *sp) {
    void *next = in_task ? main_sp : task_sp;
    (in_task ? task_sp : main_sp) = sp;
    in_task = !in_task;
    return next;
}

// Goes to the other side with the interrupt flag clear and leaves it clear on return, so a caller
// that wants interrupts again calls cpu_sti itself.
void yield() {
    cpu_cli();
    cpu_switch(to_other);
}

// Written on the task's stack and checked by the test once the first yield is back on its own
// stack.
uint32_t seen_arg;
bool seen_flag;
uintptr_t seen_align;
// Reached when entry returns. The 99 is logged once, before the loop; the loop keeps the function
// from ever returning and hands control back at each resume.
void exit_fn() {
    log.push_back(99);
    for (;;) yield();
}

void entry(uint32_t arg) {
    seen_arg = arg;
    seen_flag = cpu_if();
    // With a frame pointer in use, a function entered by the ABI's rules has its frame address on
    // a multiple of 16. A remainder of 8 would mean that the first frame was laid out one word
    // off.
    seen_align = reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) % 16;
    log.push_back(1);
    yield();
    log.push_back(cpu_if() ? 3 : 2); // resumed with the flag it switched with
    cpu_sti();
}

// The first yield runs entry as far as its own yield (1), the test adds 10, and the second resumes
// entry (2), which returns into exit_fn (99), which switches back. Hence 1, 10, 2, 99.
TEST(Switch, FirstSwitchStartsEntryWithArgumentFlagAndExit) {
    pc_timer_manual(true);
    void *base = cpu_stack_alloc(STACK);
    ASSERT_NE(base, nullptr);
    // Stacks grow downward, so the first frame is built from the address one past the highest
    // byte.
    task_sp = cpu_initframe(static_cast<char *>(base) + STACK, entry, 0xDEADBEEF, exit_fn);
    log.clear();
    yield();
    EXPECT_EQ(seen_arg, 0xDEADBEEFu);
    // yield cleared the flag before switching, so a set flag here can come only from the new
    // frame.
    EXPECT_TRUE(seen_flag);
    EXPECT_EQ(seen_align, 0u);
    EXPECT_FALSE(cpu_if());
    log.push_back(10);
    yield();
    EXPECT_EQ(log, (std::vector<int>{1, 10, 2, 99}));
    cpu_sti();
    // The task is still parked inside exit_fn on this stack. Freeing it is allowed because nothing
    // switches to it again; task_sp dangles until the next test sets it.
    cpu_stack_free(base, STACK);
}

int other_round = 0;
// Reads the mode after the yield, so other_round tells what survived the other side's turn. It is
// first written on the second resume.
void rounding_task(uint32_t) {
    for (;;) {
        fesetround(FE_UPWARD);
        yield();
        other_round = fegetround();
    }
}

TEST(Switch, EachStackKeepsItsOwnRoundingMode) {
    pc_timer_manual(true);
    void *base = cpu_stack_alloc(STACK);
    ASSERT_NE(base, nullptr);
    in_task = false;
    task_sp = cpu_initframe(static_cast<char *>(base) + STACK, rounding_task, 0, exit_fn);
    fesetround(FE_TOWARDZERO);
    for (int i = 0; i < 3; ++i) {
        yield();
        EXPECT_EQ(fegetround(), FE_TOWARDZERO);
        // Volatile keeps the division at run time, under the mode in force. Toward zero, 1/3 gives
        // 0.33333333333333331; the task's upward mode, had it leaked, would give the next double,
        // 0.33333333333333337.
        volatile double third = 1.0, three = 3.0;
        EXPECT_EQ(third / three, 0.33333333333333331) << "SSE rounding came back too";
    }
    // One more round trip with a third mode on this side: the task must still find FE_UPWARD, not
    // what the test has just set.
    fesetround(FE_TONEAREST);
    yield();
    EXPECT_EQ(other_round, FE_UPWARD);
    cpu_sti();
    cpu_stack_free(base, STACK);
}

// Fills every register that a switch may leave to the other stack's code.
#if defined(__x86_64__)
void scramble_registers() {
    // The stack and frame pointers are left alone, since the code around the asm still needs them.
    // The clobber list tells the compiler that nothing of its own survives in the others.
    asm volatile("movq $0x5A5A5A5A5A5A5A01, %%rax\n\t"
                 "movq %%rax, %%rbx\n\tmovq %%rax, %%rcx\n\tmovq %%rax, %%rdx\n\t"
                 "movq %%rax, %%rsi\n\tmovq %%rax, %%rdi\n\tmovq %%rax, %%r8\n\t"
                 "movq %%rax, %%r9\n\tmovq %%rax, %%r10\n\tmovq %%rax, %%r11\n\t"
                 "movq %%rax, %%r12\n\tmovq %%rax, %%r13\n\tmovq %%rax, %%r14\n\t"
                 "movq %%rax, %%r15\n\t"
                 "movq %%rax, %%xmm0\n\tpshufd $0, %%xmm0, %%xmm0\n\t"
                 "movdqa %%xmm0, %%xmm1\n\tmovdqa %%xmm0, %%xmm2\n\tmovdqa %%xmm0, %%xmm3\n\t"
                 "movdqa %%xmm0, %%xmm4\n\tmovdqa %%xmm0, %%xmm5\n\tmovdqa %%xmm0, %%xmm6\n\t"
                 "movdqa %%xmm0, %%xmm7\n\tmovdqa %%xmm0, %%xmm8\n\tmovdqa %%xmm0, %%xmm9\n\t"
                 "movdqa %%xmm0, %%xmm10\n\tmovdqa %%xmm0, %%xmm11\n\tmovdqa %%xmm0, %%xmm12\n\t"
                 "movdqa %%xmm0, %%xmm13\n\tmovdqa %%xmm0, %%xmm14\n\tmovdqa %%xmm0, %%xmm15"
                 :
                 :
                 : "rax", "rbx", "rcx", "rdx", "rsi", "rdi", "r8", "r9", "r10", "r11", "r12", "r13",
                   "r14", "r15", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7",
                   "xmm8", "xmm9", "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15");
}
#define VECTOR_REG "+x"
#elif defined(__aarch64__)
void scramble_registers() {
    // movz sets the low 16 bits and clears the rest, then three movk fill the upper parts. x29,
    // x30 and sp are not written: they hold the frame, the return address and the stack.
    asm volatile("movz x0, #0x5A01\n\tmovk x0, #0x5A5A, lsl #16\n\t"
                 "movk x0, #0x5A5A, lsl #32\n\tmovk x0, #0x5A5A, lsl #48\n\t"
                 "mov x1, x0\n\tmov x2, x0\n\tmov x3, x0\n\tmov x4, x0\n\tmov x5, x0\n\t"
                 "mov x6, x0\n\tmov x7, x0\n\tmov x8, x0\n\tmov x9, x0\n\tmov x10, x0\n\t"
                 "mov x11, x0\n\tmov x12, x0\n\tmov x13, x0\n\tmov x14, x0\n\tmov x15, x0\n\t"
                 "mov x16, x0\n\tmov x17, x0\n\tmov x18, x0\n\tmov x19, x0\n\tmov x20, x0\n\t"
                 "mov x21, x0\n\tmov x22, x0\n\tmov x23, x0\n\tmov x24, x0\n\tmov x25, x0\n\t"
                 "mov x26, x0\n\tmov x27, x0\n\tmov x28, x0\n\t"
                 "dup v0.2d, x0\n\tmov v1.16b, v0.16b\n\tmov v2.16b, v0.16b\n\t"
                 "mov v3.16b, v0.16b\n\tmov v4.16b, v0.16b\n\tmov v5.16b, v0.16b\n\t"
                 "mov v6.16b, v0.16b\n\tmov v7.16b, v0.16b\n\tmov v8.16b, v0.16b\n\t"
                 "mov v9.16b, v0.16b\n\tmov v10.16b, v0.16b\n\tmov v11.16b, v0.16b\n\t"
                 "mov v12.16b, v0.16b\n\tmov v13.16b, v0.16b\n\tmov v14.16b, v0.16b\n\t"
                 "mov v15.16b, v0.16b\n\tmov v16.16b, v0.16b\n\tmov v17.16b, v0.16b\n\t"
                 "mov v18.16b, v0.16b\n\tmov v19.16b, v0.16b\n\tmov v20.16b, v0.16b\n\t"
                 "mov v21.16b, v0.16b\n\tmov v22.16b, v0.16b\n\tmov v23.16b, v0.16b\n\t"
                 "mov v24.16b, v0.16b\n\tmov v25.16b, v0.16b\n\tmov v26.16b, v0.16b\n\t"
                 "mov v27.16b, v0.16b\n\tmov v28.16b, v0.16b\n\tmov v29.16b, v0.16b\n\t"
                 "mov v30.16b, v0.16b\n\tmov v31.16b, v0.16b"
                 :
                 :
                 : "x0", "x1", "x2", "x3", "x4", "x5", "x6", "x7", "x8", "x9", "x10", "x11", "x12",
                   "x13", "x14", "x15", "x16", "x17", "x18", "x19", "x20", "x21", "x22", "x23",
                   "x24", "x25", "x26", "x27", "x28", "v0", "v1", "v2", "v3", "v4", "v5", "v6",
                   "v7", "v8", "v9", "v10", "v11", "v12", "v13", "v14", "v15", "v16", "v17", "v18",
                   "v19", "v20", "v21", "v22", "v23", "v24", "v25", "v26", "v27", "v28", "v29",
                   "v30", "v31");
}
// The constraint for a value kept in a vector register.
#define VECTOR_REG "+w"
#endif

// Never returns, so exit_fn is not reached; each resume fills the registers again just before
// switching back.
void scrambler(uint32_t) {
    for (;;) {
        scramble_registers();
        cpu_cli();
        cpu_switch(to_other);
    }
}

// The switch is written into the function that holds the values, as the
// kernel's calls write it into their callers: whatever the compiler keeps in
// registers across it must come back unchanged, though the other stack's
// code writes every register before it switches back.
TEST(Switch, ValuesLiveAcrossTheSwitchSurviveTheOtherStack) {
    pc_timer_manual(true);
    void *base = cpu_stack_alloc(STACK);
    ASSERT_NE(base, nullptr);
    in_task = false;
    task_sp = cpu_initframe(static_cast<char *>(base) + STACK, scrambler, 0, exit_fn);
    // Sixteen bytes fill a whole vector register, where a double takes the low half. This matters
    // on 64-bit ARM, whose calling convention preserves just the low 64 bits of v8 to v15.
    typedef int32_t Quad __attribute__((vector_size(16)));
    for (uint64_t seed = 1; seed < 200; seed += 37) {
        // Thirteen values, to occupy most of the general registers at once. Their factors are
        // distinct primes that add up to 279, the figure the sum is checked against.
        uint64_t a = seed * 3, b = seed * 5, c = seed * 7, d = seed * 11, e = seed * 13;
        uint64_t f = seed * 17, g = seed * 19, h = seed * 23, i = seed * 29, j = seed * 31;
        uint64_t k = seed * 37, l = seed * 41, m = seed * 43;
        double x = double(seed) / 3, y = double(seed) / 7;
        Quad q = {int32_t(seed), int32_t(seed * 2), int32_t(seed * 3), int32_t(seed * 4)};
        // Opaque from here on, so that they are kept rather than worked out again.
        asm volatile("" : "+r"(a), "+r"(b), "+r"(c), "+r"(d), "+r"(e), "+r"(f), "+r"(g));
        asm volatile("" : "+r"(h), "+r"(i), "+r"(j), "+r"(k), "+r"(l), "+r"(m));
        asm volatile("" : VECTOR_REG(x), VECTOR_REG(y), VECTOR_REG(q));
        cpu_cli();
        cpu_switch(to_other);
        cpu_sti();
        EXPECT_EQ(a + b + c + d + e + f + g + h + i + j + k + l + m, seed * 279);
        // The sum would miss two values that changed places; this catches a swap between pairs.
        // With seed 1, swapping a and c turns 15 ^ 77 = 66 into 35 ^ 33 = 2.
        EXPECT_EQ(a * b ^ c * d ^ e * f ^ g * h ^ i * j ^ k * l ^ m,
                  seed * 3 * seed * 5 ^ seed * 7 * seed * 11 ^ seed * 13 * seed * 17 ^
                      seed * 19 * seed * 23 ^ seed * 29 * seed * 31 ^ seed * 37 * seed * 41 ^
                      seed * 43);
        // The expected side repeats the divisions, so their rounding errors are on both sides and
        // an exact comparison is fair.
        EXPECT_EQ(x * 3 + y * 7, double(seed) / 3 * 3 + double(seed) / 7 * 7);
        Quad want = {int32_t(seed), int32_t(seed * 2), int32_t(seed * 3), int32_t(seed * 4)};
        for (int n = 0; n < 4; ++n) EXPECT_EQ(q[n], want[n]);
    }
    cpu_stack_free(base, STACK);
}

TEST(Stacks, AllocatedStackIsUsableUpToItsTop) {
    // Less than a page, powers of two, and a size that is no multiple of a page. For size 1 both
    // writes land on the same byte.
    for (uint32_t size : {1u, 4096u, 16u * 1024, 100000u}) {
        auto *base = static_cast<uint8_t *>(cpu_stack_alloc(size));
        ASSERT_NE(base, nullptr) << size;
        base[0] = 1;
        base[size - 1] = 2;
        cpu_stack_free(base, size);
    }
}

// The guard is one page of the machine's own size, read when it runs (4 KiB
// on x86-64; 16 or 64 KiB on some 64-bit ARM kernels), directly below the
// lowest usable byte, and is forgotten when its stack is freed.
TEST(Stacks, GuardIsOneMachinePageBelowTheStack) {
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    // The last size is one byte past 64 KiB, which forces rounding up: with 4 KiB pages at least
    // 17 pages, 69632 bytes, must be usable.
    for (uint32_t size : {1u, 4096u, 16u * 1024, 64u * 1024 + 1}) {
        auto *base = static_cast<uint8_t *>(cpu_stack_alloc(size));
        ASSERT_NE(base, nullptr) << size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(base) % page, 0u) << size;
        struct Probe {
            intptr_t offset;
            bool guard;
        };
        // Both edges of the guard from both sides. With 4 KiB pages, -1 and -4096 are its last and
        // first bytes, while -4097 and 0 lie just outside.
        for (Probe p : {Probe{-1, true}, Probe{-intptr_t(page), true},
                        Probe{-intptr_t(page) - 1, false}, Probe{0, false}}) {
            // The address is only passed on and never read through here, as touching the guard
            // would fault.
            EXPECT_EQ(stack_guard_hit(base + p.offset), p.guard) << size << " at " << p.offset;
        }
        const void *bottom = nullptr;
        size_t usable = 0;
        // Asked with the highest requested byte, the lookup must still find the stack's lowest
        // one.
        ASSERT_TRUE(stack_bounds(base + size - 1, &bottom, &usable)) << size;
        EXPECT_EQ(bottom, base);
        EXPECT_EQ(usable % page, 0u);
        EXPECT_GE(usable, size);
        cpu_stack_free(base, size);
        // base serves here as a bare address, since its memory has been given back.
        EXPECT_FALSE(stack_guard_hit(base - 1)) << size;
    }
}

} // namespace
