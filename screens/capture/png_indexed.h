// PNG images in memory, written by libpng: 8-bit indexed for a screen alone,
// 24-bit colour for a screen beside the panel, whose colours no one palette
// of 256 holds together.
#pragma once

#include <cstdint>
#include <vector>

// pixels: width * height palette indices, row by row; palette: ncolours
// entries of 8-bit red, green, blue (1 to 256). Empty result on bad sizes
// or when the encoder fails.
std::vector<uint8_t> png_indexed(int width, int height, const uint8_t *pixels,
                                 const uint8_t *palette, int ncolours);

// rgb: width * height pixels of 8-bit red, green, blue, row by row.
std::vector<uint8_t> png_rgb(int width, int height, const uint8_t *rgb);
