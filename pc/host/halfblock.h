// The mode 13h frame as terminal text: each cell an upper half block with
// the upper pixel as foreground and the lower one as background, 24-bit colour.
#pragma once

#include <cstdint>
#include <string>

#include "machine.h"

struct HalfblockSize {
    int cols;   // cells across
    int pixels; // pixel rows down, two per cell row
};

// The largest picture at 4:3 that fits cols x rows cells (a half cell is
// taken as square), at least one cell.
HalfblockSize halfblock_fit(int cols, int rows);

// Escapes that draw the frame at the top left, through the DAC (6-bit
// components widened to 8 bits) and the pixel mask. Ends with attributes reset.
std::string halfblock_render(const uint8_t *frame, const uint8_t dac[DAC_BYTES], uint8_t mask,
                             HalfblockSize size);
