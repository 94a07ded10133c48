// What the kernel reports to the virtual PC's trace port (pc.h), and the
// hooks that report it. Whoever reads the records (observe/) knows the
// kernel's events from this header and the program's from its own table.
//
// Every hook is one test of trace_state when no trace port answers: the port
// is asked once, at the first hook, and never again.
#pragma once

#include <cstdint>

#include "trace_record.h"

class Task;

// The kernel's events: each class's fields in the record's slots, then each
// kind with its number, its name in a record's line and its class. Adding an
// event is one line here (a class of its own if no layout fits) and its hook
// below. The program's own events are its table's (app/app_events.h), in the
// kind numbers this one leaves free.
//
// clang-format off
//      class         flags           a                    b                   c                  d
#define TRACE_KERNEL_CLASSES(C) \
    C(Tick,        (),             (),                  (),                 (),                ()) \
    C(Switch,      (uint8_t, why), (uint64_t, arg),     (uint32_t, from),   (uint32_t, to),    ()) \
    C(Wake,        (),             (uint32_t, key),     (uint32_t, woken),  (),                ()) \
    C(SemBlock,    (),             (uint64_t, counter), (uint32_t, key),    (),                ()) \
    C(SemOp,       (),             (uint64_t, counter), (uint32_t, value),  (),                ()) \
    C(MboxOp,      (int8_t, err),  (uint32_t, id),      (uint32_t, length), (uint32_t, value), ()) \
    C(MboxLife,    (),             (uint32_t, id),      (),                 (),                ()) \
    C(TaskCreated, (uint8_t, how), (uint64_t, key),     (),                 (),                ()) \
    C(Idle,        (uint8_t, how), (),                  (),                 (),                ()) \
    C(Mark,        (),             (uint64_t, n),       (),                 (),                ())
// Switch: why (TraceWhy); arg the wake (sleep) or the wait key (block); from,
//   to task keys. Wake: woken the task's key, or TRACE_NOBODY. SemOp: the
//   value after. MboxOp: err of mboxes, the messages after, the value sent,
//   received or shown. TaskCreated: how TRACE_ADOPTED for the program's own
//   task. Idle: how TRACE_ENTER or not, | TRACE_HALT for a task's own halt.
//   Mark: any number, for whoever reads the trace to line up with.
#define TRACE_KERNEL_KINDS(K) \
    K(TICK,          1, "tick",         Tick) \
    K(SWITCH,        2, "switch",       Switch) \
    K(WAKE,          3, "wake",         Wake) \
    K(SEM_BLOCK,     4, "sem_block",    SemBlock) \
    K(SEM_WAIT,      5, "sem_wait",     SemOp) \
    K(SEM_SIGNAL,    6, "sem_signal",   SemOp) \
    K(MBOX_SEND,     7, "mbox_send",    MboxOp) \
    K(MBOX_RECEIVE,  8, "mbox_receive", MboxOp) \
    K(MBOX_PEEK,     9, "mbox_peek",    MboxOp) \
    K(MBOX_CREATED, 10, "mbox_created", MboxLife) \
    K(MBOX_DELETED, 11, "mbox_deleted", MboxLife) \
    K(TASK_CREATED, 12, "task_created", TaskCreated) \
    K(IDLE,         13, "idle",         Idle) \
    K(MARK,         16, "mark",         Mark)
// clang-format on

TRACE_KERNEL_CLASSES(TRACE_CLASS)
enum TraceKind : uint8_t { TRACE_KERNEL_KINDS(TRACE_KIND_ENUM) };
TRACE_KERNEL_KINDS(TRACE_KIND_CLASS)

namespace trace_field {
constexpr uint8_t KERNEL_KINDS[] = {TRACE_KERNEL_KINDS(TRACE_KIND_NUMBER)};
constexpr const char *KERNEL_NAMES[] = {TRACE_KERNEL_KINDS(TRACE_KIND_NAME)};
static_assert(distinct(KERNEL_KINDS), "every kernel kind has a number of its own");
static_assert(names_distinct(KERNEL_NAMES), "every kernel kind has a name of its own");
} // namespace trace_field

// The kernel's kind's name in a record's line; null for any other number.
constexpr const char *trace_kernel_name(uint8_t kind) {
    switch (kind) { TRACE_KERNEL_KINDS(TRACE_KIND_CASE_NAME) }
    return nullptr;
}
constexpr bool trace_kernel_kind(uint8_t kind) { return trace_kernel_name(kind) != nullptr; }
// f(the record read through its kind's class); false for no kernel kind.
template <class F>
bool trace_kernel_visit(const TraceRecord &r, F &&f) {
    switch (r.kind) { TRACE_KERNEL_KINDS(TRACE_KIND_VISIT) }
    return false;
}
static_assert(!trace_kernel_kind(0), "a record of kind 0 is no record");

// Why the running task gave up the processor.
enum TraceWhy : uint8_t {
    TRACE_SLICE = 1, // its tick-long slice ran out
    TRACE_SLEEP,
    TRACE_BLOCK,
    TRACE_EXIT,
    TRACE_VOLUNTARY, // entered the switch itself with nothing to wait for
};

enum : uint8_t {
    TRACE_ADOPTED = 1,
    TRACE_ENTER = 1,
    TRACE_HALT = 2,
};
constexpr uint16_t TRACE_NOBODY = 0xFFFF;

// -1 until the port has been asked, then 0 (no port) or 1 (recording).
extern int8_t trace_state;

// TOVRA_NO_TRACE compiles every hook away: the kernel as it was without
// them, for the benchmarks to measure the hooks against.
inline bool trace_wanted() {
#ifdef TOVRA_NO_TRACE
    return false;
#else
    return __builtin_expect(trace_state != 0, 0);
#endif
}

// Out of line and cold, so that the hooks' fast path stays one test and a
// jump not taken. Interrupts disabled.
#define TRACE_COLD __attribute__((cold, noinline))
TRACE_COLD void trace_put(uint8_t kind, uint8_t flags, uint64_t a, uint32_t b = 0, uint32_t c = 0,
                          uint32_t d = 0);
TRACE_COLD void trace_put_leave(Task *cur);
TRACE_COLD void trace_put_switch(Task *to);
TRACE_COLD void trace_put_created(Task *t, bool adopted);
TRACE_COLD void trace_put_wake(uint32_t key, Task *woken);
TRACE_COLD void trace_put_mbox(uint8_t kind, uint32_t id, uint32_t value);
TRACE_COLD void trace_put_voluntary();
// Any interrupt state: brackets the record itself.
TRACE_COLD void trace_put_masked(uint8_t kind, uint8_t flags, uint64_t a, uint32_t b, uint32_t c,
                                 uint32_t d);
// A mailbox's messages now, 0 for one that does not exist; interrupts disabled.
uint32_t trace_mbox_length(uint32_t id);

// A record of `kind` from its class's named fields: the kernel's own, and
// through trace_app, the program's.
template <uint8_t kind>
TRACE_INLINE void trace_emit(const typename TraceClassOf<kind>::type &e) {
    trace_put(kind, e.slot_flags(), e.slot_a(), e.slot_b(), e.slot_c(), e.slot_d());
}
// The same in any interrupt state, for the program above the kernel.
template <uint8_t kind>
TRACE_INLINE void trace_emit_masked(const typename TraceClassOf<kind>::type &e) {
    trace_put_masked(kind, e.slot_flags(), e.slot_a(), e.slot_b(), e.slot_c(), e.slot_d());
}
// The one way for a kind of the program's own table.
template <uint8_t kind>
TRACE_INLINE void trace_app(const typename TraceClassOf<kind>::type &e) {
    static_assert(kind != 0 && !trace_kernel_kind(kind),
                  "the program's kinds are not the kernel's");
    trace_emit_masked<kind>(e);
}

// ---- Kernel hooks; interrupts disabled.
inline void trace_tick() {
    if (trace_wanted()) trace_emit<TR_TICK>({});
}
inline void trace_voluntary() {
    if (trace_wanted()) trace_put_voluntary();
}
// Before the scheduler acts on the state the running task entered with.
inline void trace_leave(Task *cur) {
    if (trace_wanted()) trace_put_leave(cur);
}
inline void trace_switch(Task *to) {
    if (trace_wanted()) trace_put_switch(to);
}
inline void trace_created(Task *t, bool adopted) {
    if (trace_wanted()) trace_put_created(t, adopted);
}
inline void trace_wake(uint32_t key, Task *woken) {
    if (trace_wanted()) trace_put_wake(key, woken);
}
inline void trace_sem_block(const uint16_t *counter, uint32_t key) {
    if (trace_wanted()) trace_emit<TR_SEM_BLOCK>({reinterpret_cast<uintptr_t>(counter), key});
}
template <uint8_t kind>
inline void trace_sem(const uint16_t *counter) {
    if (trace_wanted()) trace_emit<kind>({reinterpret_cast<uintptr_t>(counter), *counter});
}
template <uint8_t kind>
inline void trace_mbox(uint32_t id, uint32_t value) {
    static_assert(std::is_same_v<typename TraceClassOf<kind>::type, TraceMboxOp>);
    if (trace_wanted()) trace_put_mbox(kind, id, value);
}
template <uint8_t kind>
inline void trace_mbox_life(uint32_t id) {
    if (trace_wanted()) trace_emit<kind>({id});
}
inline void trace_idle(bool enter) {
    if (trace_wanted()) trace_emit<TR_IDLE>({uint8_t(enter ? TRACE_ENTER : 0)});
}

// ---- For the program above the kernel; any interrupt state.
inline void trace_halt(bool enter) {
    if (trace_wanted())
        trace_emit_masked<TR_IDLE>({uint8_t(TRACE_HALT | (enter ? TRACE_ENTER : 0))});
}
inline void trace_mark(uint64_t n) {
    if (trace_wanted()) trace_emit_masked<TR_MARK>({n});
}
