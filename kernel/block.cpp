#include "kassert.h"
#include "kinternal.h"
#include "trace.h"

// The move into blockedq happens at the switch (schedule), so no wake can
// come between the caller's test of its condition and the block.
void task_block(uint32_t key) {
    KASSERT(!cpu_if());
    readyq.current()->setsavedkey(key);
    task_switch_as(T_BLOCKED);
}

void task_wake(uint32_t key) {
    KASSERT(!cpu_if());
    Task *t = blockedq.find(key);
    trace_wake(key, t);
    if (!t) return;
    blockedq.remove(t);
    t->setnext(readyq.first()); // into the ring just before its head
    readyq.append_ready(t);
    t->tcb().tstate = T_READY;
    t->setkey(t->getsavedkey());
}
