/*
 * Renders a palette frame as terminal escapes, two picture pixels to a character cell. The caller
 * sizes the picture with halfblock_fit and passes the result to halfblock_render, which samples
 * the frame and emits colour changes only where needed.
 */
#include "halfblock.h"

#include <algorithm>
#include <cstdio>

#include "machine.h"

namespace {

constexpr int W = FRAME_W, H = FRAME_H;

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb &o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Rgb &o) const { return !(*this == o); }
};

// Repeats the top two bits at the bottom so the full range is reached: 63 becomes 255, 32 becomes
// 130.
uint8_t widen(uint8_t v) { return uint8_t(((v & 63) << 2) | ((v & 63) >> 4)); }

Rgb colour(const uint8_t *frame, const uint8_t dac[DAC_BYTES], uint8_t mask, int x, int y) {
    const uint8_t *c = dac + (frame[y * W + x] & mask) * 3;
    return {widen(c[0]), widen(c[1]), widen(c[2])};
}

void sgr(std::string &out, int layer, Rgb c) {
    char buf[24];
    snprintf(buf, sizeof buf, "\x1b[%d;2;%d;%d;%dm", layer, c.r, c.g, c.b);
    out += buf;
}

} // namespace

HalfblockSize halfblock_fit(int cols, int rows) {
    // For 80 x 24 cells, 24 rows are 48 pixels high and allow 64 columns, giving 64 x 48. With 80
    // x 50 the width limits instead, giving 80 x 60.
    int w = std::max(1, std::min(cols, rows * 2 * 4 / 3));
    int h = std::max(1, std::min(rows * 2, w * 3 / 4));
    return {w, h};
}

std::string halfblock_render(const uint8_t *frame, const uint8_t dac[DAC_BYTES], uint8_t mask,
                             HalfblockSize size) {
    std::string out;
    out.reserve(size_t(size.cols) * size_t(size.pixels) * 12);
    for (int row = 0; row * 2 < size.pixels; row++) {
        char pos[16];
        snprintf(pos, sizeof pos, "\x1b[%d;1H", row + 1);
        out += pos;
        // Each terminal pixel takes the frame pixel at its centre.
        int y0 = (row * 4 + 1) * H / (size.pixels * 2), y1 = (row * 4 + 3) * H / (size.pixels * 2);
        bool lower = row * 2 + 1 < size.pixels; // an odd last row has no lower half
        Rgb fg{}, bg{};
        for (int col = 0; col < size.cols; col++) {
            int x = (col * 2 + 1) * W / (size.cols * 2);
            Rgb up = colour(frame, dac, mask, x, y0);
            Rgb down = lower ? colour(frame, dac, mask, x, y1) : Rgb{0, 0, 0};
            // The first column always sets both colours, because the reset ending the previous row
            // cleared them.
            if (col == 0 || up != fg) sgr(out, 38, fg = up);
            if (col == 0 || down != bg) sgr(out, 48, bg = down);
            out += "\xe2\x96\x80"; // U+2580 upper half block
        }
        out += "\x1b[0m";
    }
    return out;
}
