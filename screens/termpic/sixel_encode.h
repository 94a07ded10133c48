// Sixel images from palette indices, with the DAC's own colours: the frame
// has at most 256 of them, so nothing needs choosing or dithering.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine.h"

class SixelEncoder {
  public:
    // The whole image, from DCS to ST: w x n pixels, one index a pixel, -1
    // for a transparent one; each index's colour is its DAC entry.
    std::string encode(const int16_t *pixels, int w, int n, const uint8_t dac[DAC_BYTES]);

  private:
    void band(const int16_t *rows, int w, int height, std::string &out);
    std::vector<uint8_t> bits_; // 256 rows of w sixels, filled for the colours of one band
};
