// Stack switching for x86-64, System V ABI.
//
// A saved stack, from its stack pointer upward:
//   +0  MXCSR (4 bytes), x87 control word (2 bytes), 2 bytes unused
//   +8  r15, r14, r13, r12, rbx, rbp
//   +56 return address
// The control words are saved because a task resumed after a voluntary
// switch would otherwise run with another task's rounding mode.

    .text

// void pc_cpu_switch(pick_t pick), behind cpu_switch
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
    subq    $8, %rsp
    stmxcsr (%rsp)
    fnstcw  4(%rsp)
    // 56 bytes below a return address: the stack is 16-byte aligned for the call.
    movq    %rdi, %rax
    movq    %rsp, %rdi
    callq   *%rax
    movq    %rax, %rsp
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
    .size   pc_cpu_switch, .-pc_cpu_switch

// First code of a new task; cpu_initframe put entry in r12, its argument in
// r13 and the exit function in r14, all kept across calls by the ABI.
// Entered by ret with the stack 16-byte aligned.
    .globl  pc_task_start
    .type   pc_task_start, @function
pc_task_start:
    .cfi_startproc
    .cfi_undefined rip
    callq   pc_task_begin
    movl    %r13d, %edi
    callq   *%r12
    callq   *%r14
    ud2
    .cfi_endproc
    .size   pc_task_start, .-pc_task_start

    .section .note.GNU-stack,"",@progbits
