/*
 * Nearest-pixel sampling of any rectangle of the scaled picture: one shared walk maps picture
 * coordinates to masked frame pixels, and the two output functions differ only in storing a colour
 * or an index.
 */
#include "scale.h"

#include <cstring>
#include <vector>

#include "machine.h"

namespace {

// The top two bits refill the low ones, so 63 gives 252 | 3 = 255 and 32 gives 130.
uint8_t widen(uint8_t v) { return uint8_t(((v & 63) << 2) | ((v & 63) >> 4)); }

// Calls put(x, y, frame pixel) for every pixel of r inside the picture, and
// put(x, y, -1) for the others; x and y count from r's corner.
template <typename Put>
void sample(const VideoSnapshot &video, int width, int height, PictureRect r, Put put) {
    // Columns map alike in every row, so they are worked out once.
    std::vector<int> cols(size_t(r.w > 0 ? r.w : 0));
    for (int i = 0; i < r.w; i++)
        cols[size_t(i)] = r.left + i < width ? frame_col(r.left + i, width) : -1;
    for (int j = 0; j < r.n; j++) {
        int y = r.top + j;
        const uint8_t *src = y < height ? video.frame + frame_row(y, height) * FRAME_W : nullptr;
        for (int i = 0; i < r.w; i++) {
            int x = cols[size_t(i)];
            put(i, j, src && x >= 0 ? int(src[x] & video.mask) : -1);
        }
    }
}

} // namespace

// (y + 1/2) * FRAME_H / height, doubled to stay in integers; height must not be zero. With height
// equal to FRAME_H, row y maps to itself.
int frame_row(int y, int height) {
    return int((2 * int64_t(y) + 1) * FRAME_H / (2 * int64_t(height)));
}
int frame_col(int x, int width) {
    return int((2 * int64_t(x) + 1) * FRAME_W / (2 * int64_t(width)));
}

void frame_rgba(const VideoSnapshot &video, int width, int height, PictureRect r, uint8_t *out) {
    // Entry 0 stays all zero, so the -1 of an outside pixel lands on it through v + 1.
    uint8_t rgba[257][4] = {};
    for (int i = 0; i < 256; i++) {
        const uint8_t *c = video.dac + i * 3;
        rgba[i + 1][0] = widen(c[0]);
        rgba[i + 1][1] = widen(c[1]);
        rgba[i + 1][2] = widen(c[2]);
        rgba[i + 1][3] = 255;
    }
    sample(video, width, height, r, [&](int x, int y, int v) {
        memcpy(out + (size_t(y) * size_t(r.w) + size_t(x)) * 4, rgba[v + 1], 4);
    });
}

void frame_indices(const VideoSnapshot &video, int width, int height, PictureRect r, int16_t *out) {
    sample(video, width, height, r,
           [&](int x, int y, int v) { out[size_t(y) * size_t(r.w) + size_t(x)] = int16_t(v); });
}
