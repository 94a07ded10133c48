// A minimal PNG writer: 8-bit indexed images, nothing else is needed here.
#pragma once

#include <cstdint>
#include <vector>

// pixels: width * height palette indices, row by row; palette: ncolours
// entries of 8-bit red, green, blue (1 to 256). Empty result on bad sizes.
std::vector<uint8_t> png_indexed(int width, int height, const uint8_t *pixels,
                                 const uint8_t *palette, int ncolours);
