// What the kernel and the demonstration report to the virtual PC's trace port
// (pc.h), and the hooks that report it. Whoever reads the records (observe/)
// knows their format from this header alone.
//
// Every hook is one test of trace_state when no trace port answers: the port
// is asked once, at the first hook, and never again.
#pragma once

#include <cstdint>

class Task;

enum TraceKind : uint8_t {
    TR_TICK = 1,     // a hardware tick; msclock after it
    TR_SWITCH,       // flags why; a wake (sleep) or wait key (block); b from, c to (task keys)
    TR_WAKE,         // a key; b the task woken, or TRACE_NOBODY
    TR_SEM_BLOCK,    // a counter's address; b the wait key it blocks under
    TR_SEM_WAIT,     // a counter's address; b value after taking a unit
    TR_SEM_SIGNAL,   // a counter's address; b value after
    TR_MBOX_SEND,    // a id; b messages after; c value; flags err of mboxes
    TR_MBOX_RECEIVE, //   as send, c the value received
    TR_MBOX_PEEK,    //   as send, c the value shown
    TR_MBOX_CREATED, // a id
    TR_MBOX_DELETED, // a id
    TR_TASK_CREATED, // a key; flags TRACE_ADOPTED for the program's own task
    TR_IDLE,         // flags TRACE_ENTER or not, | TRACE_HALT for a task's own halt
    TR_PHIL,         // a philosopher 0-4; b its new state: 0 thinking, 1 hungry, 2 eating
    TR_ROLE,         // flags TRACE_OBJ_*; a key, address or id; b role; c philosopher; d value now
    TR_MARK,         // a any number, for whoever reads the trace to line up with
    // What a replay needs to show the run in its own screens:
    TR_TEXT,    // flags TRACE_TEXT_*; 16 bytes of a text in a, b, c; d the piece's number
    TR_DISPLAY, // flags 1 for the text display, 0 for the pictures; the texts are all told
    TR_DRAWN,   // flags TRACE_DRAWN_*: a drawing that the states do not tell; a where or whose
};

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
    TRACE_OBJ_TASK = 1,
    TRACE_OBJ_SEM,
    TRACE_OBJ_MBOX,
    TRACE_ROLE_PHILOSOPHER = 1, // a philosopher's task
    TRACE_ROLE_LOCK,            // the philosophers' lock
    TRACE_ROLE_GRANT,           // a philosopher's grant channel
    TRACE_ROLE_FORK,            // a fork, a semaphore of value 1; c the fork's number
};
constexpr uint16_t TRACE_NOBODY = 0xFFFF;

// The texts of a run, each in pieces of TRACE_TEXT_PIECE bytes; the piece
// that holds the closing zero is the last.
enum : uint8_t {
    TRACE_TEXT_PICTURE = 1, // a picture's file name: the table, philosophers 1-5, the banner
    TRACE_TEXT_BANNER,      // a segment of the text banner: its attribute byte, then its text
};
constexpr int TRACE_TEXT_PIECE = 16;

enum : uint8_t {
    TRACE_DRAWN_BANNER = 1, // a the banner's position as the main loop draws it (int32)
    TRACE_DRAWN_CAPTION,    // a the philosopher whose caption its task has drawn
};

// 32 bytes, little-endian, as they lie at TRACE_SEG:0000h.
struct TraceRecord {
    uint8_t kind;
    uint8_t flags;
    uint16_t task; // the running task's key, or TRACE_NOBODY
    uint32_t msclock;
    uint64_t a;
    uint32_t b;
    uint32_t c;
    uint32_t d;
    uint32_t reserved;
};
static_assert(sizeof(TraceRecord) == 32, "the record's layout is shared with its readers");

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
TRACE_COLD void trace_put_role(uint8_t object, uint64_t which, uint8_t role, int16_t phil);
TRACE_COLD void trace_put_text(uint8_t what, const char *text);

// ---- Kernel hooks; interrupts disabled.
inline void trace_tick() {
    if (trace_wanted()) trace_put(TR_TICK, 0, 0);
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
    if (trace_wanted()) trace_put(TR_SEM_BLOCK, 0, reinterpret_cast<uintptr_t>(counter), key);
}
inline void trace_sem(uint8_t kind, const uint16_t *counter) {
    if (trace_wanted()) trace_put(kind, 0, reinterpret_cast<uintptr_t>(counter), *counter);
}
inline void trace_mbox(uint8_t kind, uint32_t id, uint32_t value) {
    if (trace_wanted()) trace_put_mbox(kind, id, value);
}
inline void trace_mbox_life(uint8_t kind, uint32_t id) {
    if (trace_wanted()) trace_put(kind, 0, id);
}
inline void trace_idle(bool enter) {
    if (trace_wanted()) trace_put(TR_IDLE, enter ? TRACE_ENTER : 0, 0);
}

// ---- For the program above the kernel; any interrupt state.
inline void trace_halt(bool enter) {
    if (trace_wanted())
        trace_put_masked(TR_IDLE, TRACE_HALT | (enter ? TRACE_ENTER : 0), 0, 0, 0, 0);
}
inline void trace_phil(int16_t i, int16_t state) {
    if (trace_wanted()) trace_put_masked(TR_PHIL, 0, uint64_t(i), uint32_t(state), 0, 0);
}
// A semaphore's role goes with its value and a mailbox's with its length, so
// that a reader knows them before their first operation.
inline void trace_role(uint8_t object, uint64_t which, uint8_t role, int16_t phil) {
    if (trace_wanted()) trace_put_role(object, which, role, phil);
}
inline void trace_role_sem(const uint16_t *counter, uint8_t role, int16_t phil) {
    trace_role(TRACE_OBJ_SEM, reinterpret_cast<uintptr_t>(counter), role, phil);
}
inline void trace_mark(uint64_t n) {
    if (trace_wanted()) trace_put_masked(TR_MARK, 0, n, 0, 0, 0);
}
inline void trace_text(uint8_t what, const char *text) {
    if (trace_wanted()) trace_put_text(what, text);
}
inline void trace_display(bool text) {
    if (trace_wanted()) trace_put_masked(TR_DISPLAY, text ? 1 : 0, 0, 0, 0, 0);
}
inline void trace_drawn(uint8_t what, int32_t where) {
    if (trace_wanted()) trace_put_masked(TR_DRAWN, what, uint64_t(uint32_t(where)), 0, 0, 0);
}
