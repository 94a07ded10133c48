// The virtual PC: everything the system (kernel, console, pcx, app) may call.
// The system is written as if for a real-mode PC; only pc/ knows there is none.
#pragma once

#include "sanitizer.h"

#include <atomic>
#include <cstdint>
#include <cstdio>

// ---- Real-mode memory: 1 MiB, linear address = seg * 16 + off (wrapping at 1 MiB).
// B800h:0000h is the colour text page, A000h:0000h the mode 13h frame,
// 0040h:0000h the BIOS data area.
uint8_t *mk_fp(uint16_t seg, uint16_t off);

// ---- I/O ports, dispatched to the devices (timer 40h-43h, keyboard 60h,
// DAC 3C6h/3C8h/3C9h). Unknown ports read FFh and ignore writes.
void port_out(uint16_t port, uint8_t value);
uint8_t port_in(uint16_t port);

// ---- Interrupt vectors (INT 21h AH=35h / AH=25h).
using isr_t = void (*)();
isr_t dos_getvect(uint8_t n);
void dos_setvect(uint8_t n, isr_t isr);

// ---- The interrupt flag: a virtual flag, no system call.
// A hardware interrupt that finds it clear stays pending (one per line) and is
// delivered at the next cpu_sti, at that instruction, as after STI on the PC.
// Inline because every kernel call brackets its work with them; only the
// delivery of pending lines is out of line.
namespace pc_flag {
extern std::atomic<bool> flag_if;
extern std::atomic<uint32_t> pending; // bit n: IRQ n requested
void deliver();
inline void barrier() { std::atomic_signal_fence(std::memory_order_seq_cst); }
} // namespace pc_flag

inline void cpu_cli() {
    pc_flag::flag_if.store(false, std::memory_order_relaxed);
    pc_flag::barrier();
}

// A signal that lands after the flag is set delivers for itself; one that
// landed before left its line pending, which the check here finds.
inline void cpu_sti() {
    pc_flag::barrier();
    pc_flag::flag_if.store(true, std::memory_order_relaxed);
    pc_flag::barrier();
    if (pc_flag::pending.load(std::memory_order_relaxed) != 0) pc_flag::deliver();
}

inline bool cpu_if() { return pc_flag::flag_if.load(std::memory_order_relaxed); }

// PUSHF; CALL FAR isr: runs isr with the flag as it is now; on return (the
// handler's IRET) the flag is put back as it was pushed. The pushed flag
// lives on this stack, so a switch inside isr restores each task's own flag
// when it is resumed.
inline void cpu_int(isr_t isr) {
    bool pushed = cpu_if();
    pc_flag::barrier();
    isr();
    pc_flag::barrier();
    pc_flag::flag_if.store(pushed, std::memory_order_relaxed);
    pc_flag::barrier();
    if (pushed && pc_flag::pending.load(std::memory_order_relaxed) != 0) pc_flag::deliver();
}

// IRQ `line` (0 timer, 1 keyboard) raised at this instruction, on the current
// stack: delivered now if the flag is set, else left pending. For tests.
void cpu_irq(int line);

// ---- Stack switching: the SS:SP save and load of the timer handler.
// Saves the callee-saved state on the current stack, calls pick(sp) with the
// resulting stack pointer, and resumes the stack pointer that pick returns.
// The caller has the flag clear. FPU and SSE control state survive the switch.
// Inline, so that each place that switches is resumed by a jump of its own;
// out of line under AddressSanitizer, which is told of every switch.
using pick_t = void *(*)(void *sp);
#if defined(__x86_64__) && !defined(PC_ASAN)
#include "x86_64/switch.h"
#elif defined(__aarch64__) && !defined(PC_ASAN)
#include "aarch64/switch.h"
#else
void cpu_switch(pick_t pick);
#endif

// Lays out a new stack (growing down from `top`) so that the first cpu_switch
// to the returned stack pointer calls entry(arg) with the flag set, and a
// return from entry lands in exit_fn. Returns the stack pointer to save.
using entry_t = void (*)(uint32_t arg);
void *cpu_initframe(void *top, entry_t entry, uint32_t arg, void (*exit_fn)());

// Task stacks: `size` usable bytes below a guard page, so that an overflow
// stops the program with a clear message instead of corrupting memory.
// Returns the lowest usable address, or null when memory is exhausted.
void *cpu_stack_alloc(uint32_t size);
void cpu_stack_free(void *base, uint32_t size);

// HLT: waits for the next interrupt, unless one was serviced since the
// previous call returned, so that no wake-up is ever missed. Call with the
// flag set.
void cpu_idle();

// ---- The disk (INT 21h AH=3Dh, open for reading): a file of the folder the
// system runs in, as a buffered binary stream. Only a plain file opens; a
// device, a pipe or a folder is refused at once, never waited for, as no
// picture could come from it. Null when the file cannot be opened.
FILE *disk_open(const char *name);

// ---- Trace port, as PC emulators offer a debug port. While the machine
// records, port_in(TRACE_PORT) reads TRACE_PRESENT, and FFh otherwise, as a
// port without a device. A program reports by writing a record of at most
// TRACE_MAX bytes at TRACE_SEG:0000h and then its length to TRACE_PORT, both
// with interrupts disabled. The device stamps the record with the host's time
// and queues it; a full queue drops the record and counts it, and never waits.
constexpr uint16_t TRACE_PORT = 0xE9;
constexpr uint8_t TRACE_PRESENT = 0xE9;
constexpr uint16_t TRACE_SEG = 0x9F00;
constexpr uint8_t TRACE_MAX = 32;

// ---- Video BIOS (INT 10h AH=00h): mode 3 blanks the text page to 32/07h,
// mode 13h clears the frame to 0; front ends show the current mode.
void bios_setmode(uint8_t mode);
