// UTF-8, the one encoding the host speaks: terminal input, SDL's text input,
// the font's Unicode table. One decoder for all three.
#pragma once

#include <cstdint>

// UTF-8 bytes of a code point, not zero-terminated; returns their count (1-4).
int utf8_encode(char32_t cp, char out[4]);

// Code points from a stream of bytes, one byte at a time. Only well-formed
// UTF-8 passes: no overlong forms, no surrogates, nothing above U+10FFFF.
class Utf8Decoder {
  public:
    enum Step { MORE, DONE, BAD };
    // DONE: *cp is the code point the byte completes. BAD: the byte cannot
    // stand here and whatever was begun is dropped; when a sequence had been
    // begun (pending() before the call), the byte may start something new.
    Step feed(uint8_t b, char32_t *cp);
    bool pending() const { return left_ > 0; }
    void reset() { left_ = 0; }

  private:
    char32_t cp_ = 0;
    int left_ = 0;                     // continuation bytes still to come
    uint8_t low_ = 0x80, high_ = 0xBF; // the range the next one must fall in
};

// The code point at p, advancing p past it. False when none begins there:
// p then moves past a byte that can begin nothing, or stays on one that
// breaks off a sequence (so that the caller can look at it again).
bool utf8_next(const uint8_t *&p, const uint8_t *end, char32_t *cp);
