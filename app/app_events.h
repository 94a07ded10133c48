// The demonstration's own trace events, which the kernel carries in the kind
// numbers its table leaves free (trace.h: trace_app), and the hooks that
// report them. observe reads this header alone of the program's, through a
// folder that holds a link to it. Adding an event is one line in each table
// below (a class of its own if no layout fits) and its hook.
#pragma once

#include "trace.h"

// clang-format off
//      class     flags              a                   b                   c                    d
#define TRACE_APP_CLASSES(C) \
    C(Phil,    (),                (uint64_t, phil),   (uint32_t, state),  (),                  ()) \
    C(Role,    (uint8_t, object), (uint64_t, which),  (uint32_t, role),   (int32_t, phil),     \
                                                                                 (uint32_t, now)) \
    C(Text,    (uint8_t, what),   (uint64_t, bytes0), (uint32_t, bytes8), (uint32_t, bytes12), \
                                                                               (uint32_t, piece)) \
    C(Display, (uint8_t, text),   (),                 (),                 (),                  ()) \
    C(Drawn,   (uint8_t, what),   (int32_t, where),   (),                 (),                  ())
// Phil: a philosopher 0-4 and his new state: 0 thinking, 1 hungry, 2 eating.
// Role: which object (TRACE_OBJ_*) is which: its key, address or id; its role
//   (TRACE_ROLE_*); its philosopher, or a fork's number, or -1; the value
//   now, a semaphore's or a mailbox's length, so that a reader knows them
//   before their first operation.
// Text: TRACE_TEXT_*; 16 bytes of a text; the piece's number. Display: 1 for
//   the text display, 0 for the pictures; sent once the texts are all told.
// Drawn: TRACE_DRAWN_*, a drawing that the states do not tell; where or whose.
#define TRACE_APP_KINDS(K) \
    K(PHIL,    14, "phil",    Phil) \
    K(ROLE,    15, "role",    Role) \
    K(TEXT,    17, "text",    Text) \
    K(DISPLAY, 18, "display", Display) \
    K(DRAWN,   19, "drawn",   Drawn)
// clang-format on

TRACE_APP_CLASSES(TRACE_CLASS)
enum TraceAppKind : uint8_t { TRACE_APP_KINDS(TRACE_KIND_ENUM) };
TRACE_APP_KINDS(TRACE_KIND_CLASS)

constexpr const char *trace_app_name(uint8_t kind) {
    switch (kind) { TRACE_APP_KINDS(TRACE_KIND_CASE_NAME) }
    return nullptr;
}
constexpr bool trace_app_kind(uint8_t kind) { return trace_app_name(kind) != nullptr; }

namespace trace_field {
constexpr uint8_t APP_KINDS[] = {TRACE_APP_KINDS(TRACE_KIND_NUMBER)};
constexpr const char *ALL_NAMES[] = {TRACE_KERNEL_KINDS(TRACE_KIND_NAME)
                                         TRACE_APP_KINDS(TRACE_KIND_NAME)};
constexpr bool none_is_the_kernels() {
    for (uint8_t k : APP_KINDS)
        if (k == 0 || trace_kernel_kind(k)) return false;
    return true;
}
static_assert(distinct(APP_KINDS), "every kind of the program's has a number of its own");
static_assert(none_is_the_kernels(), "the program's kinds are numbers the kernel leaves free");
static_assert(names_distinct(ALL_NAMES), "every kind has a name of its own");
} // namespace trace_field

// A kind's name in a record's line, the kernel's or the program's; null for
// a number neither table has.
constexpr const char *trace_kind_name(uint8_t kind) {
    return trace_kernel_kind(kind) ? trace_kernel_name(kind) : trace_app_name(kind);
}
// f(the record read through its kind's class, the kernel's or the
// program's); false for a number neither table has.
template <class F>
bool trace_visit(const TraceRecord &r, F &&f) {
    if (trace_kernel_visit(r, f)) return true;
    switch (r.kind) { TRACE_APP_KINDS(TRACE_KIND_VISIT) }
    return false;
}

enum : uint8_t {
    TRACE_OBJ_TASK = 1,
    TRACE_OBJ_SEM,
    TRACE_OBJ_MBOX,
    TRACE_ROLE_PHILOSOPHER = 1, // a philosopher's task
    TRACE_ROLE_LOCK,            // the philosophers' lock
    TRACE_ROLE_GRANT,           // a philosopher's grant channel
    TRACE_ROLE_FORK,            // a fork, a semaphore of value 1; phil the fork's number
};

// The texts of a run, each in pieces of TRACE_TEXT_PIECE bytes; the piece
// that holds the closing zero is the last.
enum : uint8_t {
    TRACE_TEXT_PICTURE = 1, // a picture's file name: the table, philosophers 1-5, the banner
    TRACE_TEXT_BANNER,      // a segment of the text banner: its attribute byte, then its text
};
constexpr int TRACE_TEXT_PIECE = 16;

enum : uint8_t {
    TRACE_DRAWN_BANNER = 1, // where: the banner's position as the main loop draws it
    TRACE_DRAWN_CAPTION,    // where: the philosopher whose caption its task has drawn
};

// ---- The hooks; any interrupt state.
TRACE_COLD void trace_put_role(uint8_t object, uint64_t which, uint8_t role, int16_t phil);
TRACE_COLD void trace_put_text(uint8_t what, const char *text);

inline void trace_phil(int16_t i, int16_t state) {
    if (trace_wanted()) trace_app<TR_PHIL>({uint64_t(i), uint32_t(state)});
}
inline void trace_role(uint8_t object, uint64_t which, uint8_t role, int16_t phil) {
    if (trace_wanted()) trace_put_role(object, which, role, phil);
}
inline void trace_role_sem(const uint16_t *counter, uint8_t role, int16_t phil) {
    trace_role(TRACE_OBJ_SEM, reinterpret_cast<uintptr_t>(counter), role, phil);
}
inline void trace_text(uint8_t what, const char *text) {
    if (trace_wanted()) trace_put_text(what, text);
}
inline void trace_display(bool text) {
    if (trace_wanted()) trace_app<TR_DISPLAY>({uint8_t(text ? 1 : 0)});
}
inline void trace_drawn(uint8_t what, int32_t where) {
    if (trace_wanted()) trace_app<TR_DRAWN>({what, where});
}
