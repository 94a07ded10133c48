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

namespace {

constexpr uint32_t CHUNK = 16 * 1024; // bytes of the source taken at a time

// The source, a chunk at a time, read ahead of the decoding.
struct Reader {
    explicit Reader(PcxSource &s) : src(s) {}
    PcxSource &src;
    uint8_t buf[CHUNK];
    uint32_t at = 0, have = 0;

    uint32_t left() const { return have - at; }
    // Refills, keeping a last lone byte, so that a run's two bytes are
    // always read together. False when the source has ended.
    bool refill() {
        uint32_t keep = left();
        if (keep) buf[0] = buf[at];
        uint32_t got = src.read(buf + keep, CHUNK - keep);
        at = 0;
        have = keep + got;
        return got != 0;
    }
};

// One pixel or one run per step, exactly: near the end of the block.
uint32_t decode_exact(Reader &r, uint8_t *pixels, uint32_t count, uint32_t size) {
    while (r.left() >= 2 && count < size) {
        uint8_t c = r.buf[r.at++];
        if (c < 0xC0) {
            pixels[count++] = c;
            continue;
        }
        // A run that crosses the end of the block is cut there.
        uint32_t run = uint32_t(c - 0xC0);
        if (run > size - count) run = size - count;
        std::memset(pixels + count, r.buf[r.at++], run);
        count += run;
    }
    return count;
}

// Up to SPAN pixels, far from the end of the block. A literal is a run of
// one, and every run of up to 16 writes 16 pixels, without a branch that
// guesses: busy pictures are made of runs of one to a few. What was written
// past the count is put back as it was, so the block beyond the pixels
// decoded stays untouched whenever the decoding stops.
constexpr uint32_t SPAN = 1024;
constexpr uint32_t REACH = SPAN + 64 + 16; // a last run of 63, then 16 ahead

uint32_t decode_fast(Reader &r, uint8_t *pixels, uint32_t count) {
    uint8_t kept[REACH];
    uint32_t start = count;
    std::memcpy(kept, pixels + start, REACH);
    while (r.left() >= 2 && count < start + SPAN) {
        uint32_t c = r.buf[r.at], next = r.buf[r.at + 1];
        uint32_t is_run = c >= 0xC0;
        uint32_t run = 1 + is_run * (c - 0xC1);
        uint8_t v = uint8_t(c ^ ((c ^ next) & (0u - is_run)));
        r.at += 1 + is_run;
        uint64_t eight = v * 0x0101010101010101ull;
        std::memcpy(pixels + count, &eight, 8);
        std::memcpy(pixels + count + 8, &eight, 8);
        if (run > 16) std::memset(pixels + count, v, run);
        count += run;
    }
    std::memcpy(pixels + count, kept + (count - start), 16);
    return count;
}

} // namespace

void pcx_decode(PcxSource &src, uint8_t *pixels, uint32_t size) {
    Reader r(src);
    uint32_t count = 0;
    while (count < size) {
        if (r.left() < 2 && !r.refill()) {
            // The source has ended: a last literal still counts, a run
            // without its value does not.
            if (r.left() && r.buf[r.at] < 0xC0) pixels[count] = r.buf[r.at];
            return;
        }
        if (size - count >= REACH)
            count = decode_fast(r, pixels, count);
        else
            count = decode_exact(r, pixels, count, size);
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
