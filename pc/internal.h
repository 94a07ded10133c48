// Shared between the parts of the virtual PC; never seen by the system.
#pragma once

#include "pc.h"
#include "sanitizer.h"
#include <atomic>
#include <cstddef>
#include <cstdint>

// Interrupt controller: marks `line` pending and delivers it if the flag is set.
// Safe from a signal handler on the CPU thread.
void irq_raise(int line);
// The host signal that stands for each line.
int irq_signal(int line);
void irq_install_host();
// Sends the line's host signal to the CPU thread, from any thread.
void irq_kick(int line);
// Counts every interrupt serviced and every halt ended: whatever may have
// kept the CPU thread away for a while. The trace port reads the clock anew
// after any.
extern std::atomic<uint32_t> cpu_waits;

// Timer chip.
void pit_out(uint16_t port, uint8_t value);
void pit_stop_host();
void pit_power_on();
// Holds the host timer still (the clock paused) or lets it run again.
void pit_hold(bool hold);
// The ticks due and not yet taken, on the CPU thread with the IRQ signals
// blocked (-1 while the chip does not count); a tick taken.
long long pit_ticks_owed();
void pit_tick_taken();

// The clock under the user's hand: TOVRA_PAUSE at power-on; whether the
// IRQ 0 signal that has come raises IRQ 0 (while paused, only when a step is
// owed); and IRQ 0 being serviced. The last two in signal handlers.
void clock_power_on();
bool clock_tick_due();
void clock_tick_taken();
// In cpu_idle, with the IRQ signals blocked: whether a tick is owed now, so
// that the halt ends at once.
bool clock_tick_owed();

// Keyboard controller: the event at its head, taken by the BIOS handler.
struct KeyEvent {
    uint8_t ch;
    uint8_t scan;
    bool press;
};
uint8_t kbc_data();
bool kbc_take(KeyEvent *ev);

// Trace port: present or not, and a record's length written.
uint8_t trace_in();
void trace_out(uint8_t len);

// VGA DAC.
void dac_out(uint16_t port, uint8_t value);

// BIOS at power-on.
void bios_power_on();

// The folder the system's bare file names resolve in.
void disk_power_on();

// Whether a front end is attached to the machine; waking it to look now.
bool frontend_attached();
void frontend_wake();

// Crash reporting: whether addr falls in a task stack's guard page.
bool stack_guard_hit(const void *addr);
// The usable bytes of the task stack that holds addr; false for any other.
bool stack_bounds(const void *addr, const void **bottom, size_t *size);

// AddressSanitizer follows each stack switch: fiber_pick wraps the switch's
// pick so that it announces the stack it resumes, and fiber_arrived ends the
// switch on that stack. Nothing at all in other builds (PC_ASAN, sanitizer.h).
#ifdef PC_ASAN
pick_t fiber_pick(pick_t pick, void **fake_stack);
void fiber_arrived(void *fake_stack);
#else
inline pick_t fiber_pick(pick_t pick, void **) { return pick; }
inline void fiber_arrived(void *) {}
#endif
