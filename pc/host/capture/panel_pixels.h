// The panel drawn with the font into a 32-bit picture of any size, as the
// window shows it: each cell's 8 x 16 pixels scaled to its share of the
// picture, nearest pixel first. Only the cells that differ from what was
// drawn before are drawn again. Pure.
#pragma once

#include <cstdint>

#include "font.h"
#include "panel.h"

struct RowSpan {
    int first = 0, end = 0; // picture rows [first, end) written; none when equal
};

// pixels: w x h of 32 bits, rows `pitch` bytes apart; colour[i] is text
// colour i as the picture holds it. shown: what the picture shows now, or
// null when it shows nothing of the panel yet.
RowSpan panel_draw32(const PanelText &now, const PanelText *shown, const Font &font,
                     const uint32_t colour[16], uint8_t *pixels, int pitch, int w, int h);
