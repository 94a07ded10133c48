// Stack switching for AArch64, AAPCS64: the out-of-line switch that the
// sanitizer build uses, and the first code of a new task. The saved stack is
// laid out as switch.h says: FPCR, where to resume, then what the code
// resumed there needs.
//
// hint #34 and #36 (BTI C, BTI J) are no-ops without branch target
// identification; with it they mark where calls and the resuming branch land.

    .text

// void pc_cpu_switch(pick_t pick), behind cpu_switch under AddressSanitizer.
// Resumed at 1:, above which it keeps x19-x30 and d8-d15.
    .globl  pc_cpu_switch
    .type   pc_cpu_switch, %function
    .p2align 2
pc_cpu_switch:
    .cfi_startproc
    hint    #34
    sub     sp, sp, #176
    .cfi_def_cfa_offset 176
    stp     x19, x20, [sp, #16]
    stp     x21, x22, [sp, #32]
    stp     x23, x24, [sp, #48]
    stp     x25, x26, [sp, #64]
    stp     x27, x28, [sp, #80]
    stp     x29, x30, [sp, #96]
    .cfi_offset x29, -80
    .cfi_offset x30, -72
    stp     d8, d9, [sp, #112]
    stp     d10, d11, [sp, #128]
    stp     d12, d13, [sp, #144]
    stp     d14, d15, [sp, #160]
    adr     x9, 1f
    mrs     x10, fpcr
    stp     x10, x9, [sp]
    mov     x9, x0
    mov     x0, sp
    blr     x9
    mov     sp, x0
    ldp     x10, x9, [sp]
    msr     fpcr, x10
    br      x9
1:
    hint    #36
    ldp     x19, x20, [sp, #16]
    ldp     x21, x22, [sp, #32]
    ldp     x23, x24, [sp, #48]
    ldp     x25, x26, [sp, #64]
    ldp     x27, x28, [sp, #80]
    ldp     x29, x30, [sp, #96]
    ldp     d8, d9, [sp, #112]
    ldp     d10, d11, [sp, #128]
    ldp     d12, d13, [sp, #144]
    ldp     d14, d15, [sp, #160]
    add     sp, sp, #176
    .cfi_def_cfa_offset 0
    ret
    .cfi_endproc
    .size   pc_cpu_switch, .-pc_cpu_switch

// First code of a new task, resumed with the frame of cpu_initframe: entry,
// its argument and the exit function above FPCR and this address. The frame
// chain and the unwinder end here.
    .globl  pc_task_start
    .type   pc_task_start, %function
    .p2align 2
pc_task_start:
    .cfi_startproc
    .cfi_undefined x30
    hint    #36
    ldp     x19, x20, [sp, #16]
    ldr     x21, [sp, #32]
    add     sp, sp, #48
    mov     x29, #0
    mov     x30, #0
    bl      pc_task_begin
    mov     w0, w20
    blr     x19
    blr     x21
    brk     #0
    .cfi_endproc
    .size   pc_task_start, .-pc_task_start

#if defined(__ARM_FEATURE_BTI_DEFAULT)
// Every indirect branch into this file lands on a pad: the program may keep
// its branch protection.
    .pushsection .note.gnu.property, "a"
    .p2align 3
    .word   4
    .word   16
    .word   5
    .asciz  "GNU"
    .word   0xc0000000
    .word   4
    .word   1
    .word   0
    .popsection
#endif

    .section .note.GNU-stack,"",%progbits
