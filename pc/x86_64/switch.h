// The stack switch for x86-64, inline: a task that switches here is resumed
// by a jump to the instruction after its own switch, which the processor
// predicts like any branch, where a return into another task's caller is
// mispredicted every time.
//
// A saved stack, from its stack pointer upward (switch.S and frame.cpp lay
// out the same):
//   +0   MXCSR (4 bytes), x87 control word (2 bytes), 2 bytes unused
//   +8   where to resume
//   +16  what the code resumed there needs
// Resuming loads the stack pointer and the two control words, then jumps.
// The control words are saved because a task resumed after a voluntary
// switch would otherwise run with another task's rounding mode.
#pragma once

#if defined(__AVX512F__)
#define PC_SWITCH_AVX512                                                                           \
    "xmm16", "xmm17", "xmm18", "xmm19", "xmm20", "xmm21", "xmm22", "xmm23", "xmm24", "xmm25",      \
        "xmm26", "xmm27", "xmm28", "xmm29", "xmm30", "xmm31", "k0", "k1", "k2", "k3", "k4", "k5",  \
        "k6", "k7",
#else
#define PC_SWITCH_AVX512
#endif

inline void cpu_switch(pick_t pick) {
    // pick is a plain call on this stack that the compiler does not see: the
    // red zone is stepped over, the stack aligned by hand, the frame pointer
    // kept here, and every register that a call or another task may change
    // is named.
    asm volatile("leaq -128(%%rsp), %%rsp\n\t"
                 "pushq %%rbp\n\t"
                 "movq %%rsp, %%rbp\n\t"
                 "andq $-16, %%rsp\n\t"
                 "subq $32, %%rsp\n\t"
                 "movq %%rbp, 16(%%rsp)\n\t"
                 "leaq 1f(%%rip), %%rax\n\t"
                 "movq %%rax, 8(%%rsp)\n\t"
                 "stmxcsr (%%rsp)\n\t"
                 "fnstcw 4(%%rsp)\n\t"
                 "movq %%rsp, %%rdi\n\t"
                 "callq *%%rsi\n\t"
                 "movq %%rax, %%rsp\n\t"
                 "ldmxcsr (%%rsp)\n\t"
                 "fldcw 4(%%rsp)\n\t"
                 "jmpq *8(%%rsp)\n"
                 "1:\n\t"
                 "movq 16(%%rsp), %%rsp\n\t"
                 "popq %%rbp\n\t"
                 "leaq 128(%%rsp), %%rsp"
                 : "+S"(pick)
                 :
                 : "rax", "rcx", "rdx", "rdi", "r8", "r9", "r10", "r11", "rbx", "r12", "r13", "r14",
                   "r15", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8",
                   "xmm9", "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15",
                   PC_SWITCH_AVX512 "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)",
                   "st(7)", "memory", "cc");
}

#undef PC_SWITCH_AVX512
