// The peer of the capture's PNG writer: the same 8-bit indexed image written
// by hand over zlib (the chunks, their CRCs and one deflate of filter-0 rows),
// as the captures were written before libpng wrote them.
#include "png_zlib.h"

#include <zlib.h>

namespace {

void put32(std::vector<uint8_t> &out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

void chunk(std::vector<uint8_t> &out, const char *type, const uint8_t *data, size_t len) {
    put32(out, uint32_t(len));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    if (len) out.insert(out.end(), data, data + len);
    uLong crc = crc32(0L, out.data() + start, uInt(len + 4));
    put32(out, uint32_t(crc));
}

std::vector<uint8_t> deflate_rows(int width, int height, const uint8_t *pixels) {
    std::vector<uint8_t> raw;
    raw.reserve(size_t(width + 1) * size_t(height));
    for (int y = 0; y < height; y++) {
        raw.push_back(0);
        raw.insert(raw.end(), pixels + size_t(y) * size_t(width),
                   pixels + size_t(y + 1) * size_t(width));
    }
    uLongf len = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(len);
    if (compress2(packed.data(), &len, raw.data(), uLong(raw.size()), 6) != Z_OK) return {};
    packed.resize(len);
    return packed;
}

} // namespace

std::vector<uint8_t> png_zlib_indexed(int width, int height, const uint8_t *pixels,
                                      const uint8_t *palette, int ncolours) {
    std::vector<uint8_t> idat = deflate_rows(width, height, pixels);
    if (idat.empty()) return {};
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> out(signature, signature + 8);
    std::vector<uint8_t> ihdr;
    put32(ihdr, uint32_t(width));
    put32(ihdr, uint32_t(height));
    const uint8_t rest[5] = {8, 3, 0, 0, 0}; // depth 8, indexed colour, no interlace
    ihdr.insert(ihdr.end(), rest, rest + 5);
    chunk(out, "IHDR", ihdr.data(), ihdr.size());
    chunk(out, "PLTE", palette, size_t(ncolours) * 3);
    chunk(out, "IDAT", idat.data(), idat.size());
    chunk(out, "IEND", nullptr, 0);
    return out;
}
