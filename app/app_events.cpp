// The hooks' slow half for the demonstration's events that need more than
// their arguments: a role with the object's value now, a text in pieces.
#include "app_events.h"

#include "kernel.h"

#include <cstring>

void trace_put_role(uint8_t object, uint64_t which, uint8_t role, int16_t phil) {
    bool was = cpu_if();
    cpu_cli(); // the value and the record at one instant
    uint32_t now = 0;
    if (object == TRACE_OBJ_SEM) now = *reinterpret_cast<const uint16_t *>(uintptr_t(which));
    if (object == TRACE_OBJ_MBOX) now = trace_mbox_length(uint32_t(which));
    trace_app<TR_ROLE>({object, which, role, phil, now});
    if (was) cpu_sti();
}

void trace_put_text(uint8_t what, const char *text) {
    size_t n = strlen(text) + 1; // the zero tells the reader it has the whole text
    for (uint32_t piece = 0; piece * TRACE_TEXT_PIECE < n; piece++) {
        uint8_t bytes[TRACE_TEXT_PIECE] = {};
        size_t at = piece * TRACE_TEXT_PIECE;
        memcpy(bytes, text + at, n - at < sizeof bytes ? n - at : sizeof bytes);
        TraceText t{what, 0, 0, 0, piece};
        memcpy(&t.bytes0, bytes, 8);
        memcpy(&t.bytes8, bytes + 8, 4);
        memcpy(&t.bytes12, bytes + 12, 4);
        trace_app<TR_TEXT>(t);
    }
}
