// 8-bit indexed PNG images in memory, written by libpng: all a capture needs.
#pragma once

#include <cstdint>
#include <vector>

// pixels: width * height palette indices, row by row; palette: ncolours
// entries of 8-bit red, green, blue (1 to 256). Empty result on bad sizes
// or when the encoder fails.
std::vector<uint8_t> png_indexed(int width, int height, const uint8_t *pixels,
                                 const uint8_t *palette, int ncolours);
