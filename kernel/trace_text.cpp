// A text reported in pieces that fit a record: a picture's name, the banner.
#include "trace.h"

#include <cstring>

void trace_put_text(uint8_t what, const char *text) {
    size_t n = strlen(text) + 1; // the zero tells the reader it has the whole text
    for (uint32_t piece = 0; piece * TRACE_TEXT_PIECE < n; piece++) {
        uint8_t bytes[TRACE_TEXT_PIECE] = {};
        size_t at = piece * TRACE_TEXT_PIECE;
        memcpy(bytes, text + at, n - at < sizeof bytes ? n - at : sizeof bytes);
        uint64_t a;
        uint32_t b, c;
        memcpy(&a, bytes, 8);
        memcpy(&b, bytes + 8, 4);
        memcpy(&c, bytes + 12, 4);
        trace_put_masked(TR_TEXT, what, a, b, c, piece);
    }
}
