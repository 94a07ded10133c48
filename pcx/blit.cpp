#include <algorithm>
#include <cstring>

#include "pcx.h"

namespace {

const int SCREEN_W = 320;
const int SCREEN_H = 200;

// One axis of a clipped copy: source positions [s0, s1] placed from d, kept
// inside the picture [0, size) and the frame [0, limit).
struct Span {
    int src, dst, len;
};

Span clip_span(int d, int s0, int s1, int size, int limit) {
    int first = std::max({s0, 0, s0 - d});
    int last = std::min({s1, size - 1, limit - 1 + s0 - d});
    return {first, d + first - s0, last - first + 1};
}

// Colour 0 leaves the destination as it was. Offsets are computed once; rows
// are stepped by adding the two strides. Every byte of the span is stored,
// the old one where the source is 0, so that the row loop vectorises.
void copy_opaque(uint8_t *dst, const uint8_t *src, int src_stride, Span cols, Span rows) {
    if (cols.len <= 0 || rows.len <= 0) return;
    dst += rows.dst * SCREEN_W + cols.dst;
    src += static_cast<long>(rows.src) * src_stride + cols.src;
    for (int r = 0; r < rows.len; r++, dst += SCREEN_W, src += src_stride)
        for (int c = 0; c < cols.len; c++) dst[c] = src[c] ? src[c] : dst[c];
}

} // namespace

void blit_image(const PcxImage &img) {
    uint32_t size = uint32_t{pcx_width(img)} * pcx_height(img);
    if (size == 0) return;
    std::memcpy(backbuff, img.pixels, std::min<uint32_t>(size, SCREEN_W * SCREEN_H));
}

void blit_sprite(int16_t x, int16_t y, int16_t sx0, int16_t sy0, int16_t sx1, int16_t sy1,
                 const PcxImage &img) {
    int w = pcx_width(img), h = pcx_height(img);
    copy_opaque(backbuff, img.pixels, w, clip_span(x, sx0, sx1, w, SCREEN_W),
                clip_span(y, sy0, sy1, h, SCREEN_H));
}

void blit_direct(int16_t x, int16_t y, const PcxImage &img) {
    int w = pcx_width(img), h = pcx_height(img);
    copy_opaque(mk_fp(0xA000, 0), img.pixels, w, clip_span(x, 0, w - 1, w, SCREEN_W),
                clip_span(y, 0, h - 1, h, SCREEN_H));
}
