// The peer of the kernel's switch on AArch64: a fixed stack switch that saves
// what cpu_switch saves (x19-x30, d8-d15 and FPCR), called and returned from
// as a plain function, with nothing around it.
//
// void bare_switch(void **save, void *to). A saved stack, from its stack
// pointer upward: FPCR, 8 unused, x19-x28, x29, x30 (the return address),
// d8-d15: 176 bytes.

    .text
    .globl  bare_switch
    .type   bare_switch, %function
    .p2align 2
bare_switch:
    .cfi_startproc
    hint    #34
    sub     sp, sp, #176
    stp     x19, x20, [sp, #16]
    stp     x21, x22, [sp, #32]
    stp     x23, x24, [sp, #48]
    stp     x25, x26, [sp, #64]
    stp     x27, x28, [sp, #80]
    stp     x29, x30, [sp, #96]
    stp     d8, d9, [sp, #112]
    stp     d10, d11, [sp, #128]
    stp     d12, d13, [sp, #144]
    stp     d14, d15, [sp, #160]
    mrs     x9, fpcr
    str     x9, [sp]
    mov     x9, sp
    str     x9, [x0]
    mov     sp, x1
    ldr     x9, [sp]
    msr     fpcr, x9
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
    ret
    .cfi_endproc
    .size   bare_switch, .-bare_switch

    .section .note.GNU-stack,"",%progbits
