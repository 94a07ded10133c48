#include "console.h"

void putcell(uint8_t ch, int16_t col, int16_t row, uint8_t attr) {
    // 16-bit arithmetic, as on the PC: a position off the page wraps within
    // segment B800h and never leaves the virtual PC's memory.
    uint16_t off = static_cast<uint16_t>((row * 80 + col) * 2);
    *mk_fp(0xB800, off) = ch;
    *mk_fp(0xB800, static_cast<uint16_t>(off + 1)) = attr;
}

void putstr(const char *s, int16_t col, int16_t row, uint8_t attr) {
    for (int16_t k = 0; s[k] != 0; k++)
        putcell(static_cast<uint8_t>(s[k]), static_cast<int16_t>(col + k), row, attr);
}

void clearscreen(uint8_t attr) {
    for (int16_t col = 0; col < 80; col++)
        for (int16_t row = 0; row < 25; row++) putcell(' ', col, row, attr);
}
