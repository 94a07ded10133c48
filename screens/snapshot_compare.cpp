/*
 * Byte comparisons of two video snapshots; the frame is scanned from the top, then from the
 * bottom.
 */
#include "snapshot.h"

#include <cstring>

bool frame_rows_differ(const uint8_t *a, const uint8_t *b, int *first, int *last) {
    auto row_same = [&](int y) { return memcmp(a + y * FRAME_W, b + y * FRAME_W, FRAME_W) == 0; };
    int y = 0;
    while (y < FRAME_H && row_same(y)) y++;
    if (y == FRAME_H) return false;
    *first = y;
    // Bounded by the first differing row, so one changed row gives first equal to last.
    y = FRAME_H - 1;
    while (y > *first && row_same(y)) y--;
    *last = y;
    return true;
}

bool same_palette(const VideoSnapshot &a, const VideoSnapshot &b) {
    return a.mask == b.mask && memcmp(a.dac, b.dac, DAC_BYTES) == 0;
}
