#include "png_indexed.h"

#include <csetjmp>
#include <png.h>

namespace {

void append(png_structp png, png_bytep data, size_t n) {
    auto *out = static_cast<std::vector<uint8_t> *>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}
void no_flush(png_structp) {}

// Said nowhere: a front end may be drawing on the terminal. An error ends
// the encoding through the longjmp below.
void quiet_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void quiet_warning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp: nothing with a destructor may be made
// here after setjmp. Palette images are written unfiltered, as libpng
// chooses for them, which suits flat pictures. palette is null for colour.
bool encode(png_structp png, png_infop info, png_bytepp rows, png_colorp palette, int ncolours,
            int width, int height) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
                 palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (palette) png_set_PLTE(png, info, palette, ncolours);
    png_set_rows(png, info, rows);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    return true;
}

// Rows of `row_bytes` each from pixels; palette as for encode.
std::vector<uint8_t> write(int width, int height, const uint8_t *pixels, size_t row_bytes,
                           png_colorp palette, int ncolours) {
    std::vector<uint8_t> out;
    // Room for the picture stored, so that appending never fails inside libpng.
    out.reserve((row_bytes + 1) * size_t(height) + 4096);
    std::vector<png_bytep> rows(size_t(height), nullptr);
    for (int y = 0; y < height; y++)
        rows[size_t(y)] = const_cast<png_bytep>(pixels + size_t(y) * row_bytes);
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, quiet_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = info != nullptr;
    if (ok) {
        png_set_write_fn(png, &out, append, no_flush);
        ok = encode(png, info, rows.data(), palette, ncolours, width, height);
    }
    png_destroy_write_struct(&png, &info);
    return ok ? out : std::vector<uint8_t>{};
}

} // namespace

std::vector<uint8_t> png_indexed(int width, int height, const uint8_t *pixels,
                                 const uint8_t *palette, int ncolours) {
    if (width <= 0 || height <= 0 || ncolours < 1 || ncolours > 256) return {};
    png_color colours[256];
    for (int i = 0; i < ncolours; i++)
        colours[i] = {palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]};
    return write(width, height, pixels, size_t(width), colours, ncolours);
}

std::vector<uint8_t> png_rgb(int width, int height, const uint8_t *rgb) {
    if (width <= 0 || height <= 0) return {};
    return write(width, height, rgb, size_t(width) * 3, nullptr, 0);
}
