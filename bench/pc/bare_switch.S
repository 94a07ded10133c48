// The peer of the kernel's switch: a fixed stack switch that saves what
// cpu_switch saves (the callee-saved registers, MXCSR and the x87 control
// word), called and returned from as a plain function, with nothing around it.
//
// void bare_switch(void **save, void *to): pushes the state, stores the stack
// pointer in *save, takes `to` as the stack pointer and pops the state found
// there. A saved stack, from its stack pointer upward: MXCSR (4 bytes), x87
// control word (2), 2 unused, r15, r14, r13, r12, rbx, rbp, return address.

    .text
    .globl  bare_switch
    .type   bare_switch, @function
bare_switch:
    .cfi_startproc
    pushq   %rbp
    pushq   %rbx
    pushq   %r12
    pushq   %r13
    pushq   %r14
    pushq   %r15
    subq    $8, %rsp
    stmxcsr (%rsp)
    fnstcw  4(%rsp)
    movq    %rsp, (%rdi)
    movq    %rsi, %rsp
    ldmxcsr (%rsp)
    fldcw   4(%rsp)
    addq    $8, %rsp
    popq    %r15
    popq    %r14
    popq    %r13
    popq    %r12
    popq    %rbx
    popq    %rbp
    ret
    .cfi_endproc
    .size   bare_switch, .-bare_switch

    .section .note.GNU-stack,"",@progbits
