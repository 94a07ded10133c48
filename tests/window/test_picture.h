// The picture that the window tests show: 8 x 8 blocks of 250 colours, distinct
// in every component so that a screenshot tells any two apart, a one-pixel
// border that shows no edge is cut off and a diagonal of single pixels.
#pragma once

#include <cstdint>
#include <cstring>

inline void test_picture(uint8_t frame[64000], uint8_t dac[768]) {
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++) {
            bool edge = x == 0 || y == 0 || x == 319 || y == 199;
            frame[y * 320 + x] = edge             ? 250
                                 : x == y * 8 / 5 ? 251
                                                  : uint8_t((x / 8 + y / 8 * 40) % 250);
        }
    for (int i = 0; i < 256; i++) {
        dac[i * 3] = uint8_t(i % 64);
        dac[i * 3 + 1] = uint8_t(63 - i / 4);
        dac[i * 3 + 2] = uint8_t(i * 5 % 64);
    }
}

// Rows [first, end) of the frame painted in one colour.
struct RowsPaint {
    int first, end;
    uint8_t colour;
};
inline void paint_rows(uint8_t frame[64000], RowsPaint p) {
    memset(frame + p.first * 320, p.colour, size_t(p.end - p.first) * 320);
}
// The mid-present test: a change of the top rows starts a present, and the
// system writes rows far below them while that present is under way.
constexpr RowsPaint BEFORE_LOOK = {0, 10, 7}, DURING_PRESENT = {100, 140, 200};
