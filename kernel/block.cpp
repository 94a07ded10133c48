#include "kassert.h"
#include "kinternal.h"
#include "trace.h"

// task_block is inline, in kernel.h.
void task_wake(uint32_t key) {
    KASSERT(!cpu_if());
    Node *pred;
    Task *t = blockedq.find(key, pred);
    trace_wake(key, t);
    if (!t) return;
    blockedq.unlink(t, pred);
    t->setnext(readyq.first()); // into the ring just before its head
    readyq.append_ready(t);
    t->tcb().tstate = T_READY;
    t->setkey(t->getsavedkey());
}
