// The multitasking kernel: tasks on private stacks, a round-robin scheduler
// with a one-tick slice driven by the timer interrupt, a millisecond clock,
// sleeping, blocking and waking by key, counting semaphores and mailboxes.
//
// Every kernel call disables interrupts for its work and returns with them
// enabled; task_block, task_wake, schedule and the list operations expect
// them disabled and leave them so.
#pragma once

#include "list.h"
#include "pc.h"

#include <cstdint>

// ---- Tasks and scheduler
extern TCB *curtask; // the running task; null until the kernel starts

int32_t adopt_main(); // 0, or -2 when out of memory; interrupts disabled
void schedule();      // only from timer_isr, interrupts disabled

// ---- Timer interrupt, clock, sleep and exit
extern uint32_t msclock; // 55 more at every hardware tick; read it with interrupts disabled

// Whether the clock reading `now` is past the moment `mark`. The clock wraps
// at 2^32 ms (49.7 days), so the two are compared by their signed difference:
// right wherever the wrap falls, for moments less than 2^31 ms (24.8 days)
// apart. Hence the one limit of the clock: a single task_sleep is shorter
// than 2^31 ms.
inline bool clock_past(uint32_t now, uint32_t mark) { return static_cast<int32_t>(now - mark) > 0; }

extern int16_t yieldreq;    // a voluntary entry into timer_isr is under way
extern uint16_t chaincnt;   // divider for chaining ticks to oldtimer (modulus 1)
extern int16_t slicecnt;    // time-slice counter (threshold 1)
extern int16_t timerhooked; // 1 once timer_isr has been installed; never cleared
extern isr_t oldtimer;      // vector 08h as found at kernel start

void timer_isr();
void timer_rate(int16_t hz);
void kernel_run(int16_t on);  // 1 starts, anything else stops
void task_sleep(uint32_t ms); // ms below 2^31: see clock_past
[[noreturn]] void task_exit();

// ---- Task creation: the new task's serial key, or -3 (not started) or -2
// (out of memory), also left in readyq.err.
int32_t task_create(entry_t entry, uint32_t arg);
// The second form: the entry as an offset into the kernel's own 64 KiB code
// window, the one that holds task_exit.
int32_t task_create_near(uint16_t entry, uint32_t arg);

// ---- Blocking and waking by key; interrupts disabled
void task_block(uint32_t key);
void task_wake(uint32_t key);

// ---- Counting semaphores: a 16-bit counter in the caller's memory
void sem_wait(uint16_t *counter);
void sem_signal(uint16_t *counter);
inline void sem_wait(int16_t *counter) { sem_wait(reinterpret_cast<uint16_t *>(counter)); }
inline void sem_signal(int16_t *counter) { sem_signal(reinterpret_cast<uint16_t *>(counter)); }

// ---- Mailboxes: FIFO queues of 32-bit values by 32-bit id
constexpr uint16_t MBOX_MAX = 1024; // messages one mailbox holds at most
void mbox_send(uint32_t id, uint32_t value);
uint32_t mbox_receive(uint32_t id);
uint32_t mbox_peek(uint32_t id);
