// The stack switch for AArch64, inline: a task that switches here is resumed
// by a branch to the instruction after its own switch, as on x86-64.
//
// A saved stack, from its stack pointer upward (switch.S and frame.cpp lay
// out the same):
//   +0   FPCR (8 bytes)
//   +8   where to resume
//   +16  what the code resumed there needs
// Resuming loads the stack pointer and FPCR, then branches. FPCR holds the
// rounding mode and the flush-to-zero bit, which a task resumed after a
// voluntary switch would otherwise take from another task.
//
// The landing pads (hint #36, BTI J) are no-ops on processors without
// branch target identification, and let a branch-protected build resume here.
#pragma once

inline void cpu_switch(pick_t pick) {
    // pick is a plain call that the compiler does not see: the stack stays
    // 16-byte aligned (AArch64 has no red zone), the frame pointer and the
    // link register are kept here, and every other register that a call or
    // another task may change is named; naming v8-v15 keeps d8-d15.
    register pick_t p asm("x1") = pick;
    asm volatile("sub sp, sp, #32\n\t"
                 "stp x29, x30, [sp, #16]\n\t"
                 "adr x9, 1f\n\t"
                 "mrs x10, fpcr\n\t"
                 "stp x10, x9, [sp]\n\t"
                 "mov x0, sp\n\t"
                 "blr x1\n\t"
                 "mov sp, x0\n\t"
                 "ldp x10, x9, [sp]\n\t"
                 "msr fpcr, x10\n\t"
                 "br x9\n"
                 "1:\n\t"
                 "hint #36\n\t"
                 "ldp x29, x30, [sp, #16]\n\t"
                 "add sp, sp, #32"
                 : "+r"(p)
                 :
                 : "x0", "x2", "x3", "x4", "x5", "x6", "x7", "x8", "x9", "x10", "x11", "x12", "x13",
                   "x14", "x15", "x16", "x17", "x18", "x19", "x20", "x21", "x22", "x23", "x24",
                   "x25", "x26", "x27", "x28", "v0", "v1", "v2", "v3", "v4", "v5", "v6", "v7", "v8",
                   "v9", "v10", "v11", "v12", "v13", "v14", "v15", "v16", "v17", "v18", "v19",
                   "v20", "v21", "v22", "v23", "v24", "v25", "v26", "v27", "v28", "v29", "v30",
                   "v31", "memory", "cc");
}
