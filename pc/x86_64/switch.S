// Stack switching for x86-64, System V ABI: the out-of-line switch that the
// sanitizer build uses, and the first code of a new task. The saved stack is
// laid out as switch.h says: control words, where to resume, then what the
// code resumed there needs.

    .text

// void pc_cpu_switch(pick_t pick), behind cpu_switch under AddressSanitizer.
// Resumed at 1:, above which it keeps the callee-saved registers.
    .globl  pc_cpu_switch
    .type   pc_cpu_switch, @function
pc_cpu_switch:
    .cfi_startproc
    pushq   %rbp
    pushq   %rbx
    pushq   %r12
    pushq   %r13
    pushq   %r14
    pushq   %r15
    // Control words, where to resume, 8 bytes unused: aligned for the call.
    subq    $24, %rsp
    leaq    1f(%rip), %rax
    movq    %rax, 8(%rsp)
    stmxcsr (%rsp)
    fnstcw  4(%rsp)
    movq    %rdi, %rax
    movq    %rsp, %rdi
    callq   *%rax
    movq    %rax, %rsp
    ldmxcsr (%rsp)
    fldcw   4(%rsp)
    jmpq    *8(%rsp)
1:
    addq    $24, %rsp
    popq    %r15
    popq    %r14
    popq    %r13
    popq    %r12
    popq    %rbx
    popq    %rbp
    ret
    .cfi_endproc
    .size   pc_cpu_switch, .-pc_cpu_switch

// First code of a new task, resumed with the frame of cpu_initframe: entry,
// its argument and the exit function above the control words and this
// address. Leaves the stack 16-byte aligned for its calls.
    .globl  pc_task_start
    .type   pc_task_start, @function
pc_task_start:
    .cfi_startproc
    .cfi_undefined rip
    movq    16(%rsp), %r12
    movq    24(%rsp), %r13
    movq    32(%rsp), %r14
    addq    $48, %rsp
    callq   pc_task_begin
    movl    %r13d, %edi
    callq   *%r12
    callq   *%r14
    ud2
    .cfi_endproc
    .size   pc_task_start, .-pc_task_start

    .section .note.GNU-stack,"",@progbits
