#include "sixel_encode.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int BAND = 6;
constexpr int MIN_RUN = 4; // "!n" and the sixel take three bytes at least

// One colour's sixels across the band, run-length coded, without the
// empty ones at its end.
void sixels(const uint8_t *bits, int w, std::string &out) {
    while (w > 0 && bits[w - 1] == 0) w--;
    for (int x = 0; x < w;) {
        int run = 1;
        while (x + run < w && bits[x + run] == bits[x]) run++;
        char c = char('?' + bits[x]);
        if (run >= MIN_RUN)
            out += '!' + std::to_string(run) + c;
        else
            out.append(size_t(run), c);
        x += run;
    }
}

} // namespace

// Preconditions: rows holds `height` (1 to 6) rows of w pixels.
void SixelEncoder::band(const int16_t *rows, int w, int height, std::string &out) {
    bool present[256] = {};
    int order[256], colours = 0;
    for (int k = 0; k < height; k++)
        for (int x = 0; x < w; x++) {
            int c = rows[k * w + x];
            if (c < 0) continue;
            uint8_t *b = &bits_[size_t(c) * size_t(w)];
            if (!present[c]) {
                present[c] = true;
                order[colours++] = c;
                std::fill(b, b + w, uint8_t(0));
            }
            b[x] |= uint8_t(1 << k);
        }
    for (int i = 0; i < colours; i++) {
        if (i) out += '$'; // back to the band's left edge for the next colour
        out += '#' + std::to_string(order[i]);
        sixels(&bits_[size_t(order[i]) * size_t(w)], w, out);
    }
}

std::string SixelEncoder::encode(const int16_t *pixels, int w, int n,
                                 const uint8_t dac[DAC_BYTES]) {
    bits_.resize(256 * size_t(w));
    bool used[256] = {};
    for (size_t i = 0; i < size_t(w) * size_t(n); i++)
        if (pixels[i] >= 0) used[pixels[i]] = true;
    // Background left as it is (P2 = 1), square pixels, the size given.
    std::string out = "\x1bP0;1;0q\"1;1;" + std::to_string(w) + ';' + std::to_string(n);
    for (int c = 0; c < 256; c++) {
        if (!used[c]) continue;
        char def[32];
        const uint8_t *rgb = dac + c * 3;
        snprintf(def, sizeof def, "#%d;2;%d;%d;%d", c, ((rgb[0] & 63) * 100 + 31) / 63,
                 ((rgb[1] & 63) * 100 + 31) / 63, ((rgb[2] & 63) * 100 + 31) / 63);
        out += def;
    }
    for (int y = 0; y < n; y += BAND) {
        if (y) out += '-'; // down to the next band
        band(pixels + size_t(y) * size_t(w), w, std::min(BAND, n - y), out);
    }
    out += "\x1b\\";
    return out;
}
