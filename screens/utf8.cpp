/*
 * Converts between code points and UTF-8 bytes. The decoder takes one byte per call and keeps the
 * unfinished code point, the count of bytes still due and the range allowed for the next one;
 * utf8_next runs a fresh decoder over a buffer until a code point is complete or broken.
 */
#include "utf8.h"

int utf8_encode(char32_t cp, char out[4]) {
    if (cp < 0x80) {
        out[0] = char(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = char(0xC0 | (cp >> 6));
        out[1] = char(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = char(0xE0 | (cp >> 12));
        out[1] = char(0x80 | ((cp >> 6) & 0x3F));
        out[2] = char(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | (cp >> 18));
    out[1] = char(0x80 | ((cp >> 12) & 0x3F));
    out[2] = char(0x80 | ((cp >> 6) & 0x3F));
    out[3] = char(0x80 | (cp & 0x3F));
    return 4;
}

// The second byte's range is narrowed after E0h, EDh, F0h and F4h: that is
// what keeps out overlong forms, surrogates and code points past U+10FFFF.
Utf8Decoder::Step Utf8Decoder::feed(uint8_t b, char32_t *cp) {
    if (left_ == 0) {
        low_ = 0x80, high_ = 0xBF;
        if (b < 0x80) return *cp = b, DONE;
        // C0h and C1h could only begin overlong forms of ASCII, so two-byte leads start at C2h.
        if (b >= 0xC2 && b <= 0xDF)
            cp_ = b & 0x1F, left_ = 1;
        else if (b >= 0xE0 && b <= 0xEF)
            cp_ = b & 0x0F, left_ = 2;
        else if (b >= 0xF0 && b <= 0xF4)
            cp_ = b & 0x07, left_ = 3;
        else
            return BAD;
        if (b == 0xE0) low_ = 0xA0;
        if (b == 0xED) high_ = 0x9F;
        if (b == 0xF0) low_ = 0x90;
        if (b == 0xF4) high_ = 0x8F;
        return MORE;
    }
    if (b < low_ || b > high_) return left_ = 0, BAD;
    // Only the second byte has a narrowed range; later ones get the full 80h to BFh again.
    low_ = 0x80, high_ = 0xBF;
    cp_ = cp_ << 6 | (b & 0x3F);
    if (--left_ > 0) return MORE;
    return *cp = cp_, DONE;
}

bool utf8_next(const uint8_t *&p, const uint8_t *end, char32_t *cp) {
    Utf8Decoder d;
    while (p < end) {
        bool begun = d.pending();
        Utf8Decoder::Step s = d.feed(*p, cp);
        if (s == Utf8Decoder::BAD) {
            // With E2h 41h, the first call fails with p on 41h, and the next call returns 'A'.
            if (!begun) p++;
            return false;
        }
        p++;
        if (s == Utf8Decoder::DONE) return true;
    }
    return false;
}
