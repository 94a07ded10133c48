// A port entry back into a record, and a record into one line of text.
#include "observe.h"
#include "text.h"

#include <cstring>

// Turns a trace port entry into a typed record and a record into one line of text. An entry passes
// through decode first, which refuses one whose length is not a whole record, leaving the event
// untouched, and one whose kind has no name, after the event has been filled. The line is then
// chosen in describe by the record's kind, whose class gives the slots their named fields. Nothing
// is kept between calls, so each line depends on its own record alone.
bool decode(const PcTraceEntry &entry, Event *out) {
    if (entry.len != sizeof(TraceRecord)) return false;
    memcpy(&out->r, entry.bytes, sizeof(TraceRecord));
    out->host_ns = entry.host_ns;
    out->dropped = entry.dropped;
    return trace_kind_name(out->r.kind) != nullptr;
}

namespace {

// Indexed by a role's object number, so the order must follow the TRACE_OBJ values; describe
// checks the upper bound first.
const char *const OBJECTS[] = {"?", "task", "sem", "mbox"};

// Semaphores by address are told apart in a test by their last digits.
unsigned short_addr(uint64_t a) { return unsigned(a & 0xFFFF); }

// Mailbox ids and small keys read as numbers, a semaphore's keys in hex.
std::string key_text(uint64_t k) {
    // Slots are filled zero-extended, so mailbox id -1 arrives as 0xFFFFFFFF and only the signed
    // 32-bit cast prints it as -1. A semaphore key such as 0x5E4D0003 falls outside the range and
    // stays in hex.
    int32_t v = int32_t(uint32_t(k));
    if (v > -65536 && v < 65536) return std::to_string(v);
    return printed("0x%08x", unsigned(k));
}

} // namespace

std::string describe(const Event &e) {
    const TraceRecord &r = e.r;
    const char *kind = trace_kind_name(r.kind);
    switch (r.kind) {
    case TR_TICK:
        return printed("tick %u", r.msclock);
    case TR_SWITCH: {
        TraceSwitch sw = trace_of<TR_SWITCH>(r);
        std::string s = printed("switch %u->%u %s", sw.from, sw.to, why_word(sw.why));
        // The argument is the clock value to wake at, not a duration: a sleep of 110 begun at 550
        // prints 660.
        if (sw.why == TRACE_SLEEP) s += printed(" %llu", (unsigned long long)sw.arg);
        if (sw.why == TRACE_BLOCK) s += " " + key_text(sw.arg);
        return s;
    }
    case TR_WAKE: {
        TraceWake w = trace_of<TR_WAKE>(r);
        return "wake " + key_text(w.key) +
               (w.woken == TRACE_NOBODY ? std::string(" nadie") : printed(" %u", w.woken));
    }
    case TR_SEM_BLOCK:
        return printed("sem_block %04x", short_addr(trace_of<TR_SEM_BLOCK>(r).counter));
    case TR_SEM_WAIT:
    case TR_SEM_SIGNAL: {
        TraceSemOp op = TraceSemOp::of(r);
        return printed("%s %04x %u", kind, short_addr(op.counter), op.value);
    }
    case TR_MBOX_SEND:
    case TR_MBOX_RECEIVE:
    case TR_MBOX_PEEK: {
        TraceMboxOp op = TraceMboxOp::of(r);
        return printed("%s %d n=%u v=%u err=%d", kind, int32_t(op.id), op.length, op.value,
                       int(op.err));
    }
    case TR_MBOX_CREATED:
    case TR_MBOX_DELETED:
        return printed("%s %d", kind, int32_t(TraceMboxLife::of(r).id));
    case TR_TASK_CREATED: {
        TraceTaskCreated t = trace_of<TR_TASK_CREATED>(r);
        return printed("task_created %llu%s", (unsigned long long)t.key,
                       t.how & TRACE_ADOPTED ? " adoptada" : "");
    }
    case TR_IDLE: {
        TraceIdle i = trace_of<TR_IDLE>(r);
        // Two independent bits: 3 prints "halt entra", 2 "halt sale", 1 "idle entra" and 0 "idle
        // sale".
        return printed("%s %s", i.how & TRACE_HALT ? "halt" : "idle",
                       i.how & TRACE_ENTER ? "entra" : "sale");
    }
    case TR_ROLE: {
        TraceRole role = trace_of<TR_ROLE>(r);
        // A semaphore by its short address written as in its other records.
        std::string which = role.object == TRACE_OBJ_SEM
                                ? printed("%04x", short_addr(role.which))
                                : printed("%llx", (unsigned long long)role.which);
        return printed("role %s %s %u %d %u",
                       role.object <= TRACE_OBJ_MBOX ? OBJECTS[role.object] : "?", which.c_str(),
                       role.role, role.phil, role.now);
    }
    case TR_TEXT: {
        TraceText t = trace_of<TR_TEXT>(r);
        return printed("text %u %u", t.what, t.piece);
    }
    case TR_DISPLAY:
        return trace_of<TR_DISPLAY>(r).text ? "display texto" : "display imagenes";
    case TR_DRAWN: {
        TraceDrawn d = trace_of<TR_DRAWN>(r);
        return printed("%s %d", d.what == TRACE_DRAWN_CAPTION ? "caption" : "banner", d.where);
    }
    default: {
        // Any other kind of the tables: its name and its fields in order.
        if (!kind) return printed("? %u", r.kind);
        std::string s = kind;
        // Byte-wide fields are promoted to int by to_string and so print as numbers, not
        // characters; a mark of 7 gives "mark 7".
        trace_visit(r, [&](const auto &ev) {
            ev.each([&](const char *, auto v) { s += " " + std::to_string(v); });
        });
        return s;
    }
    }
}
