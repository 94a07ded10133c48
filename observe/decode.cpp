// A port entry back into a record, and a record into one line of text.
#include "observe.h"
#include "text.h"

#include <cstring>

bool decode(const PcTraceEntry &entry, Event *out) {
    if (entry.len != sizeof(TraceRecord)) return false;
    memcpy(&out->r, entry.bytes, sizeof(TraceRecord));
    out->host_ns = entry.host_ns;
    out->dropped = entry.dropped;
    return out->r.kind >= TR_TICK && out->r.kind <= TR_DRAWN;
}

namespace {

const char *const KINDS[] = {"?",
                             "tick",
                             "switch",
                             "wake",
                             "sem_block",
                             "sem_wait",
                             "sem_signal",
                             "mbox_send",
                             "mbox_receive",
                             "mbox_peek",
                             "mbox_created",
                             "mbox_deleted",
                             "task_created",
                             "idle",
                             "phil",
                             "role",
                             "mark",
                             "text",
                             "display",
                             "drawn"};
const char *const OBJECTS[] = {"?", "task", "sem", "mbox"};

// Semaphores by address are told apart in a test by their last digits.
unsigned short_addr(uint64_t a) { return unsigned(a & 0xFFFF); }

// Mailbox ids and small keys read as numbers, a semaphore's keys in hex.
std::string key_text(uint64_t k) {
    int32_t v = int32_t(uint32_t(k));
    if (v > -65536 && v < 65536) return std::to_string(v);
    return printed("0x%08x", unsigned(k));
}

} // namespace

std::string describe(const Event &e) {
    const TraceRecord &r = e.r;
    const char *kind = r.kind <= TR_DRAWN ? KINDS[r.kind] : "?";
    switch (r.kind) {
    case TR_TICK:
        return printed("tick %u", r.msclock);
    case TR_SWITCH: {
        std::string s = printed("switch %u->%u %s", r.b, r.c, why_word(r.flags));
        if (r.flags == TRACE_SLEEP) s += printed(" %llu", (unsigned long long)r.a);
        if (r.flags == TRACE_BLOCK) s += " " + key_text(r.a);
        return s;
    }
    case TR_WAKE:
        return "wake " + key_text(r.a) +
               (r.b == TRACE_NOBODY ? std::string(" nadie") : printed(" %u", r.b));
    case TR_SEM_BLOCK:
        return printed("sem_block %04x", short_addr(r.a));
    case TR_SEM_WAIT:
    case TR_SEM_SIGNAL:
        return printed("%s %04x %u", kind, short_addr(r.a), r.b);
    case TR_MBOX_SEND:
    case TR_MBOX_RECEIVE:
    case TR_MBOX_PEEK:
        return printed("%s %d n=%u v=%u err=%d", kind, int32_t(r.a), r.b, r.c,
                       int(int8_t(r.flags)));
    case TR_MBOX_CREATED:
    case TR_MBOX_DELETED:
        return printed("%s %d", kind, int32_t(r.a));
    case TR_TASK_CREATED:
        return printed("task_created %llu%s", (unsigned long long)r.a,
                       r.flags & TRACE_ADOPTED ? " adoptada" : "");
    case TR_IDLE:
        return printed("%s %s", r.flags & TRACE_HALT ? "halt" : "idle",
                       r.flags & TRACE_ENTER ? "entra" : "sale");
    case TR_PHIL:
        return printed("phil %llu %u", (unsigned long long)r.a, r.b);
    case TR_ROLE: {
        // A semaphore by its short address written as in its other records.
        std::string which = r.flags == TRACE_OBJ_SEM ? printed("%04x", short_addr(r.a))
                                                     : printed("%llx", (unsigned long long)r.a);
        return printed("role %s %s %u %d %u", r.flags <= TRACE_OBJ_MBOX ? OBJECTS[r.flags] : "?",
                       which.c_str(), r.b, int32_t(r.c), r.d);
    }
    case TR_MARK:
        return printed("mark %llu", (unsigned long long)r.a);
    case TR_TEXT:
        return printed("text %u %u", r.flags, r.d);
    case TR_DISPLAY:
        return r.flags ? "display texto" : "display imagenes";
    case TR_DRAWN:
        return printed("%s %d", r.flags == TRACE_DRAWN_CAPTION ? "caption" : "banner",
                       int32_t(uint32_t(r.a)));
    default:
        return printed("? %u", r.kind);
    }
}
