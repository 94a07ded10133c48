// The multitasking kernel: tasks on private stacks, a round-robin scheduler
// with a one-tick slice driven by the timer interrupt, a millisecond clock,
// sleeping, blocking and waking by key, counting semaphores and mailboxes.
//
// Every kernel call disables interrupts for its work and returns with them
// enabled; task_block, task_wake, schedule and the list operations expect
// them disabled and leave them so. Each states it on entry (KCALL_* below),
// checked in the checked build.
#pragma once

#include "kassert.h"
#include "list.h"
#include "pc.h"
#include "trace.h"

#include <cstdint>

// ---- The kernel's variables, by who writes them and when. The kernel's one
// lock is the interrupt flag: every write below is made with it clear, and
// so is every read of more than one of them together.
//
// Written at kernel start and stop only (kernel_run):
extern int16_t timerhooked; // 1 once timer_isr has been installed; never cleared
extern isr_t oldtimer;      // vector 08h as found at kernel start
//
// Written by timer_isr on a hardware tick only:
extern uint32_t msclock;  // 55 more at every tick; read it with interrupts disabled
extern uint16_t chaincnt; // divider for chaining ticks to oldtimer (modulus 1)
//
// Written by timer_isr at every entry, yieldreq also by the calls that give
// up the processor (task_switch_as):
extern int16_t yieldreq; // 1 from the call's decision to give up the processor
                         // until timer_isr has taken note of it
extern int16_t slicecnt; // time-slice counter (threshold 1), reset at every switch
//
// Written by schedule, at a switch, and by adopt_main once:
extern TCB *curtask; // the running task; null until the kernel starts
// (also readyq's cursor, the same task, and in sched.cpp the dead task
// waiting to be released and whether the switch waits for an interrupt)
//
// Written by the kernel calls, and by schedule moving tasks between them:
// readyq, blockedq and mboxes (list.h), the node counter serial, and in
// sem.cpp the counters' slots.
//
// Written by the trace hooks (trace.h, trace.cpp): trace_state once, at the
// first hook, and what the records have told so far.

// ---- The interrupt state each kernel operation expects on entry and leaves
// on its way out, checked in the checked build; nothing in the release build.
//   KCALL_MASKED()  expects interrupts disabled and leaves them so
//   KCALL_ANY()     takes them as they are and leaves them enabled
#if KCHECKED
struct KFlagOnExit {
    KFlagOnExit(bool enabled, const char *file, int line)
        : enabled(enabled), file(file), line(line) {}
    ~KFlagOnExit() {
        if (cpu_if() != enabled)
            kernel_panic(enabled ? "sale con las interrupciones inhibidas"
                                 : "sale con las interrupciones permitidas",
                         file, line);
    }
    bool enabled;
    const char *file;
    int line;
};
#define KCALL_MASKED()                                                                             \
    KASSERT(!cpu_if());                                                                            \
    KFlagOnExit kflag_on_exit_(false, __FILE__, __LINE__)
#define KCALL_ANY() KFlagOnExit kflag_on_exit_(true, __FILE__, __LINE__)
#else
#define KCALL_MASKED() ((void)0)
#define KCALL_ANY() ((void)0)
#endif

// ---- Tasks and scheduler
int32_t adopt_main(); // 0, or -2 when out of memory; interrupts disabled
void schedule();      // only from task_pick, interrupts disabled

// ---- Timer interrupt, clock, sleep and exit

// Whether the clock reading `now` is past the moment `mark`. The clock wraps
// at 2^32 ms (49.7 days), so the two are compared by their signed difference:
// right wherever the wrap falls, for moments less than 2^31 ms (24.8 days)
// apart. Hence the one limit of the clock: a single task_sleep is shorter
// than 2^31 ms.
inline bool clock_past(uint32_t now, uint32_t mark) { return static_cast<int32_t>(now - mark) > 0; }

// The one place where tasks switch: entered by the timer at every tick and by
// the calls that give up the processor through a simulated interrupt.
// Inline below, so that the simulated interrupt runs in the caller's code.
inline void timer_isr();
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
inline void task_block(uint32_t key);
void task_wake(uint32_t key);

// ---- Counting semaphores: a 16-bit counter in the caller's memory
inline void sem_wait(uint16_t *counter);
inline void sem_signal(uint16_t *counter);
inline void sem_wait(int16_t *counter) { sem_wait(reinterpret_cast<uint16_t *>(counter)); }
inline void sem_signal(int16_t *counter) { sem_signal(reinterpret_cast<uint16_t *>(counter)); }

// ---- Mailboxes: FIFO queues of 32-bit values by 32-bit id
constexpr uint16_t MBOX_MAX = 1024; // messages one mailbox holds at most
void mbox_send(uint32_t id, uint32_t value);
inline uint32_t mbox_receive(uint32_t id);
uint32_t mbox_peek(uint32_t id);

// ---- Inline parts. Every exchange between tasks passes here, and a task
// that gives up the processor inside its caller's own code is resumed there
// by a jump that the processor predicts.

// The switch proper, for cpu_switch: stores sp as the running task's, lets
// schedule choose, and returns the stack pointer of the task chosen.
void *task_pick(void *sp);

// A hardware tick's own part of timer_isr: the previous handler first (it
// acknowledges IRQ 0), then the clock. False while schedule waits for an
// interrupt: the tick then only keeps the clock and must not switch.
bool timer_tick();

#if KCHECKED
// The checked build lets its tests look at every entry into timer_isr, before
// the handler acts on it.
extern void (*timer_isr_probe)();
#endif

inline void timer_isr() {
    KCALL_MASKED();
#if KCHECKED
    if (timer_isr_probe) timer_isr_probe();
#endif
    if (yieldreq == 1) {
        // A voluntary entry: no chaining, no clock, a new slice.
        yieldreq = 0;
        slicecnt = 1;
        trace_voluntary();
    } else if (!timer_tick()) {
        return;
    }
    if (++slicecnt >= 1) {
        slicecnt = 0;
        cpu_switch(task_pick);
    }
}

// Gives up the processor with the running task put in `state`: the voluntary
// switch, a simulated interrupt into timer_isr marked by yieldreq. The flag
// pushed is clear, so the task is resumed here with interrupts disabled.
inline void task_switch_as(int16_t state) {
    KCALL_MASKED();
    KASSERT(curtask);
    curtask->tstate = state;
    yieldreq = 1;
    cpu_int(timer_isr);
}

// The move into blockedq happens at the switch (schedule), so no wake can
// come between the caller's test of its condition and the block.
inline void task_block(uint32_t key) {
    KCALL_MASKED();
    readyq.current()->setsavedkey(key);
    task_switch_as(T_BLOCKED);
}

// A counter's wait key, held while a task waits on it (sem.cpp says how it
// is made); sem_release gives one waiter's hold back once it runs again.
// sem_wake wakes the longest waiter under the counter's key, if any.
uint32_t sem_hold(const uint16_t *counter);
void sem_release(uint32_t key);
void sem_wake(const uint16_t *counter);
extern int sem_held; // counters with waiters; none, and a signal needs no look-up

inline void sem_wait(uint16_t *counter) {
    KCALL_ANY();
    cpu_cli();
    while (*counter == 0) {
        uint32_t key = sem_hold(counter);
        trace_sem_block(counter, key);
        task_block(key);
        sem_release(key);
    }
    --*counter;
    trace_sem<TR_SEM_WAIT>(counter);
    cpu_sti();
}

inline void sem_signal(uint16_t *counter) {
    KCALL_ANY();
    cpu_cli();
    ++*counter;
    trace_sem<TR_SEM_SIGNAL>(counter);
    if (sem_held) sem_wake(counter);
    cpu_sti();
}

inline uint32_t MailboxList::receive(uint32_t id) {
    KCALL_MASKED();
    uint32_t value;
    while (!take(id, value)) task_block(id);
    return value;
}

inline uint32_t mbox_receive(uint32_t id) {
    KCALL_ANY();
    cpu_cli();
    uint32_t v = mboxes.receive(id);
    trace_mbox<TR_MBOX_RECEIVE>(id, v);
    cpu_sti();
    return v;
}
