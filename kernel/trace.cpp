// The hooks' slow half: a record written at TRACE_SEG:0000h and its length
// to the trace port, as a DOS program reports to an emulator's debug port.
#include "trace.h"

#include "kassert.h"
#include "kinternal.h"

#include <cstring>

int8_t trace_state = -1;

namespace {

uint8_t *area = nullptr;
uint16_t running = TRACE_NOBODY; // the running task's key, as the records last told it
uint8_t cause = TRACE_SLICE;     // how the entry into the switch under way came

// The switch under way, from trace_leave to trace_switch.
uint32_t leaving = TRACE_NOBODY;
uint8_t leaving_why = TRACE_SLICE;
uint64_t leaving_arg = 0;

// Asked once: a machine without the port answers FFh, as for any port.
// Inline even into the cold callers, which are optimised for size.
inline __attribute__((always_inline)) bool recording() {
    if (trace_state < 0) {
        trace_state = port_in(TRACE_PORT) == TRACE_PRESENT ? 1 : 0;
        if (trace_state) area = mk_fp(TRACE_SEG, 0);
    }
    return trace_state == 1;
}

} // namespace

namespace {
// The first record asks for the port, apart from the usual path, which so
// keeps nothing across a call.
__attribute__((noinline)) void put_first(uint8_t kind, uint8_t flags, uint64_t a, uint32_t b,
                                         uint32_t c, uint32_t d) {
    if (recording()) trace_put(kind, flags, a, b, c, d);
}
} // namespace

void trace_put(uint8_t kind, uint8_t flags, uint64_t a, uint32_t b, uint32_t c, uint32_t d) {
    KASSERT(!cpu_if());
    if (trace_state != 1) return put_first(kind, flags, a, b, c, d);
    // The record as its four words, in the layout of TraceRecord on this
    // little-endian machine, each stored whole into the port's memory (a
    // device's, hence volatile): built field by field on the stack and
    // copied, the copy waited on the narrow stores at every record.
    const uint64_t w[4] = {kind | uint64_t(flags) << 8 | uint64_t(running) << 16 |
                               uint64_t(msclock) << 32,
                           a, b | uint64_t(c) << 32, d};
    volatile uint64_t *port_area = reinterpret_cast<volatile uint64_t *>(area);
    for (int i = 0; i < 4; i++) port_area[i] = w[i];
    port_out(TRACE_PORT, sizeof(TraceRecord));
}

void trace_put_masked(uint8_t kind, uint8_t flags, uint64_t a, uint32_t b, uint32_t c, uint32_t d) {
    bool was = cpu_if();
    cpu_cli();
    trace_put(kind, flags, a, b, c, d);
    if (was) cpu_sti();
}

void trace_put_voluntary() {
    if (recording()) cause = TRACE_VOLUNTARY;
}

// curtask designates cur, still in the state it entered the switch with; a
// task about to block holds its wait key in savedkey.
void trace_put_leave(Task *cur) {
    if (!recording()) return;
    leaving = cur->getkey();
    leaving_arg = 0;
    switch (curtask->tstate) {
    case T_SLEEPING:
        leaving_why = TRACE_SLEEP;
        leaving_arg = curtask->wake;
        break;
    case T_BLOCKED:
        leaving_why = TRACE_BLOCK;
        leaving_arg = cur->getsavedkey();
        break;
    case T_DEAD:
        leaving_why = TRACE_EXIT;
        break;
    default:
        leaving_why = cause;
    }
    cause = TRACE_SLICE;
}

void trace_put_switch(Task *to) {
    if (!recording()) return;
    trace_emit<TR_SWITCH>({leaving_why, leaving_arg, leaving, to->getkey()});
    running = uint16_t(to->getkey());
}

void trace_put_created(Task *t, bool adopted) {
    if (!recording()) return;
    if (adopted) running = uint16_t(t->getkey());
    trace_emit<TR_TASK_CREATED>({uint8_t(adopted ? TRACE_ADOPTED : 0), t->getkey()});
}

// The woken task is still in blockedq, so its own key is its savedkey.
void trace_put_wake(uint32_t key, Task *woken) {
    trace_emit<TR_WAKE>({key, woken ? woken->getsavedkey() : TRACE_NOBODY});
}

uint32_t trace_mbox_length(uint32_t id) {
    Mailbox *mb = mboxes.find(id);
    return mb ? mb->messages().count() : 0;
}

// kind is of the class MboxOp: trace_mbox checks it when compiled.
void trace_put_mbox(uint8_t kind, uint32_t id, uint32_t value) {
    TraceMboxOp op{int8_t(mboxes.err), id, trace_mbox_length(id), value};
    trace_put(kind, op.slot_flags(), op.slot_a(), op.slot_b(), op.slot_c(), op.slot_d());
}
