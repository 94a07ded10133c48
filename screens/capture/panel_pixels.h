// The panel drawn with the font into a 32-bit picture of any size, as the
// window shows it: at the largest whole multiple of the font's size that
// fits, from the top left, the rest black, since a glyph scaled by a
// fraction loses or doubles its strokes ("4" reads "1"); a picture too
// small for the font's own size shows the line that says so. Only the
// cells that differ from what was drawn before are drawn again. Pure.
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
// The whole multiple of the font's size at which w x h shows the panel; 0
// when it is too small.
int panel_scale(int w, int h);

RowSpan panel_draw32(const PanelText &now, const PanelText *shown, const Font &font,
                     const uint32_t colour[16], uint8_t *pixels, int pitch, int w, int h);
