#include "kalloc.h"
#include "kassert.h"
#include "kinternal.h"
#include "trace.h"

namespace {
int32_t stacks_alive = 0; // written where stacks are made and released, masked
}

int32_t kernel_live_stacks() { return stacks_alive; }

void *kstack_alloc() {
    if (!kalloc_permitted()) return nullptr;
    void *s = cpu_stack_alloc(TASK_STACK);
    if (s) ++stacks_alive;
    return s;
}

void kstack_free(void *stack) {
    cpu_stack_free(stack, TASK_STACK);
    --stacks_alive;
}

void task_destroy(Task *t) {
    if (t->tcb().stack) kstack_free(t->tcb().stack);
    delete t;
}

// The new stack is laid out as if the task had been preempted just before
// the first instruction of entry(arg), so the first switch to it is like
// any other.
int32_t TaskList::create(entry_t entry, uint32_t arg) {
    KCALL_MASKED();
    if (!first()) {
        err = -3;
        return -3;
    }
    void *stack = kstack_alloc();
    if (!stack) {
        err = -2;
        return -2;
    }
    void *top = static_cast<char *>(stack) + TASK_STACK;
    TCB tcb{stack, T_READY, 0, cpu_initframe(top, entry, arg, task_exit)};
    Task *t = new (std::nothrow) Task(tcb);
    if (!t) {
        kstack_free(stack);
        err = -2;
        return -2;
    }
    t->setnext(first());
    append_ready(t);
    trace_created(t, false);
    return int32_t(t->getkey());
}

int32_t task_create(entry_t entry, uint32_t arg) {
    KCALL_ANY();
    cpu_cli();
    int32_t r = readyq.create(entry, arg);
    cpu_sti();
    return r;
}

int32_t task_create_near(uint16_t entry, uint32_t arg) {
    uintptr_t cs = reinterpret_cast<uintptr_t>(&task_exit) & ~uintptr_t(0xFFFF);
    return task_create(reinterpret_cast<entry_t>(cs + entry), arg);
}
