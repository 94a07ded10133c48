#include <cstring>

#include "pcx.h"

int16_t pcx_check(const PcxHeader &h) {
    if (h.manufacturer != 10) return 2;
    if (h.version != 5) return 3;
    if (h.encoding != 1) return 4;
    if (h.bitsperpixel != 8) return 5;
    return 0;
}

uint32_t pcx_fix_size(PcxHeader &h) {
    // 16-bit arithmetic: a header of 65535 gives 0, as it would on the PC.
    uint16_t width = static_cast<uint16_t>(h.xmax + 1);
    uint16_t height = static_cast<uint16_t>(h.ymax + 1);
    if (width & 1) width++;
    if (height & 1) height++;
    h.xmax = width;
    h.ymax = height;
    return uint32_t{width} * height;
}

void pcx_decode(PcxSource &src, uint8_t *pixels, uint32_t size) {
    uint32_t count = 0;
    while (count < size) {
        int c = src.next();
        if (c < 0) return;
        if (c < 0xC0) {
            pixels[count++] = static_cast<uint8_t>(c);
            continue;
        }
        int v = src.next();
        if (v < 0) return;
        // A run that crosses the end of the block is cut there.
        uint32_t run = static_cast<uint32_t>(c - 0xC0);
        if (run > size - count) run = size - count;
        std::memset(pixels + count, v, run);
        count += run;
    }
}

void pcx_palette(const uint8_t raw[768], uint8_t palette[256][3]) {
    for (int i = 0; i < 256; i++)
        for (int k = 0; k < 3; k++) palette[i][k] = static_cast<uint8_t>(raw[i * 3 + k] / 4);
}

int16_t pcx_read(PcxSource &src, PcxImage &img) {
    if (src.read(&img.header, sizeof img.header) < sizeof img.header) return 1;
    if (int16_t code = pcx_check(img.header)) return code;
    uint32_t size = pcx_fix_size(img.header);
    img.pixels = static_cast<uint8_t *>(track_alloc(size));
    if (!img.pixels) return 7;
    pcx_decode(src, img.pixels, size);
    uint8_t raw[768] = {};
    src.tail(raw, sizeof raw);
    pcx_palette(raw, img.palette);
    return 0;
}
