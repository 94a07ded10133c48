// A PNG writer over zlib alone, the peer of the captures' libpng writer.
#pragma once

#include <cstdint>
#include <vector>

std::vector<uint8_t> png_zlib_indexed(int width, int height, const uint8_t *pixels,
                                      const uint8_t *palette, int ncolours);
