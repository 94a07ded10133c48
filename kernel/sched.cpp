#include "kassert.h"
#include "kinternal.h"
#include "trace.h"

// Written by schedule at a switch (curtask also by adopt_main, once), with
// interrupts disabled; read by every kernel call through curtask.
TCB *curtask = nullptr;
bool sched_idling = false; // only while schedule waits in idle()

namespace {

bool flag_clear() { return !cpu_if(); }
// The lists check the interrupt flag through the kernel, which knows it.
[[maybe_unused]] const bool guard_installed = (list_guard = flag_clear, true);

// A dead task's stack is the one schedule runs on when it is retired, so it
// waits here until a later schedule, which runs on another stack. Written by
// the switch only.
Task *reaper = nullptr;

// Out of the way of the switch, which then saves fewer registers.
[[gnu::noinline, gnu::cold]] void reap() {
    task_destroy(reaper);
    reaper = nullptr;
}

// Acts on the state in which the running task entered the switch.
[[gnu::always_inline]] inline void retire(Task *cur) {
    switch (curtask->tstate) {
    case T_RUNNING:
        curtask->tstate = T_READY;
        break;
    case T_BLOCKED:
        readyq.ring_remove(cur);
        cur->setnext(nullptr);
        blockedq.append_ready(cur);
        {
            uint32_t own = cur->getkey();
            cur->setkey(cur->getsavedkey());
            cur->setsavedkey(own);
        }
        break;
    case T_DEAD:
        readyq.ring_remove(cur);
        reaper = cur;
        break;
    default:
        break;
    }
}

bool choose(TCB &t) {
    if (t.tstate == T_SLEEPING && clock_past(msclock, t.wake)) t.tstate = T_READY;
    return t.tstate == T_READY;
}

// Nothing can run: wait for an interrupt with the flag set. A tick that
// comes meanwhile enters timer_isr on this stack, which only keeps the clock
// (sched_idling), so the walk resumes on an unchanged ring.
[[gnu::noinline, gnu::cold]] void idle() {
    sched_idling = true;
    trace_idle(true);
    cpu_sti();
    cpu_idle();
    cpu_cli();
    trace_idle(false);
    sched_idling = false;
}

// One walk of the ring from `first`: the first task that can run becomes the
// running one.
[[gnu::always_inline]] inline bool pick_from(Task *first) {
    Task *t = first;
    do {
        curtask = &t->tcb();
        if (choose(*curtask)) {
            readyq.setcurrent(t);
            curtask->tstate = T_RUNNING;
            return true;
        }
        t = t->getnext();
    } while (t != first);
    return false;
}

[[gnu::noinline, gnu::cold]] void *pick_traced() {
    schedule();
    return curtask->savedsp;
}

// The first walk found nobody, or nothing is left: waits for an interrupt
// and walks again until some task can run.
[[gnu::noinline, gnu::cold]] void *pick_waiting(Task *first) {
    if (!readyq.first())
        kernel_panic("no queda ninguna tarea que pueda ejecutarse", __FILE__, __LINE__);
    do idle();
    while (!pick_from(first));
    return curtask->savedsp;
}

} // namespace

int32_t adopt_main() { return readyq.adopt(); }

int32_t TaskList::adopt() {
    KCALL_MASKED();
    Task *t = new (std::nothrow) Task(TCB{nullptr, T_RUNNING, 0, nullptr});
    if (!t) {
        err = -2;
        return -2;
    }
    t->setnext(t);
    append_ready(t);
    trace_created(t, true);
    curtask = &current()->tcb();
    return 0;
}

// The switch's usual case, nothing recording and no dead task to destroy,
// makes no call at all, so that it saves no registers: the switch around it
// has named them all already. Anything else goes the whole way, through
// schedule. Interrupts disabled.
void *task_pick(void *sp) {
    KCALL_MASKED();
    KASSERT(guard_installed);
    curtask->savedsp = sp;
    if (__builtin_expect(reaper != nullptr || trace_wanted(), 0)) return pick_traced();
    Task *cur = readyq.current();
    Task *first = cur->getnext(); // read before anything is unlinked
    retire(cur);
    if (__builtin_expect(!readyq.first() || !pick_from(first), 0)) return pick_waiting(first);
    return curtask->savedsp;
}

void schedule() {
    KCALL_MASKED();
    KASSERT(guard_installed);
    if (reaper) reap();
    Task *cur = readyq.current();
    Task *first = cur->getnext(); // read before anything is unlinked
    trace_leave(cur);
    retire(cur);
    if (!readyq.first() || !pick_from(first)) pick_waiting(first);
    trace_switch(readyq.current());
}
