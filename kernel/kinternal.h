// Shared inside the kernel only.
#pragma once

#include "kernel.h"

constexpr uint32_t TASK_STACK = 64 * 1024; // a host signal frame alone takes 3 KiB

// Set while schedule waits for an interrupt with the flag set: a tick that
// arrives then only keeps the clock and must not switch.
extern bool sched_idling;

void *kstack_alloc();
void kstack_free(void *stack);
void task_destroy(Task *t);

// task_wake's work, inline where a wake is the hot path (a semaphore's).
// RECORD false leaves out the record, for a caller that has seen that
// nothing records: with no call left, the wake saves no registers.
// Interrupts disabled.
template <bool RECORD>
inline void wake_key(uint32_t key) {
    KCALL_MASKED();
    Node *pred;
    Task *t = blockedq.find_plain(key, pred);
    if (RECORD) trace_wake(key, t);
    if (!t) return;
    blockedq.unlink_plain(t, pred);
    readyq.ring_append(t);
    t->tcb().tstate = T_READY;
    t->setkey(t->getsavedkey());
}
