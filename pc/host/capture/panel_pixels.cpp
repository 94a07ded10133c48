/*
 * Paints the panel's text cells into a 32-bit picture and reports which rows were touched. Each
 * cell is compared with what was shown before, and only changed ones are scaled and drawn.
 */
#include "panel_pixels.h"

#include <algorithm>

namespace {

void draw_cell(const PanelText &p, int r, int c, const Font &font, const uint32_t colour[16],
               uint8_t *pixels, int pitch, int w, int h) {
    // Neighbouring cells compute their shared edge alike, so rounding leaves neither gap nor
    // overlap.
    int x0 = c * w / PANEL_COLS, x1 = (c + 1) * w / PANEL_COLS;
    int y0 = r * h / PANEL_ROWS, y1 = (r + 1) * h / PANEL_ROWS;
    const uint8_t *glyph = font.glyph[p.ch(r, c)];
    // Attribute 9Fh gives foreground 15 and background 1: bit 7 is ignored.
    uint32_t fg = colour[p.attr(r, c) & 15], bg = colour[(p.attr(r, c) >> 4) & 7];
    for (int y = y0; y < y1; y++) {
        uint8_t bits = glyph[(y - y0) * FONT_H / (y1 - y0)];
        uint32_t *row = reinterpret_cast<uint32_t *>(pixels + size_t(y) * size_t(pitch));
        for (int x = x0; x < x1; x++)
            row[x] = (bits << ((x - x0) * FONT_W / (x1 - x0))) & 0x80 ? fg : bg;
    }
}

bool differs(const PanelText &now, const PanelText *shown, int r, int c) {
    return !shown || now.ch(r, c) != shown->ch(r, c) || now.attr(r, c) != shown->attr(r, c);
}

} // namespace

RowSpan panel_draw32(const PanelText &now, const PanelText *shown, const Font &font,
                     const uint32_t colour[16], uint8_t *pixels, int pitch, int w, int h) {
    // Starts inverted, so the first drawn cell sets both ends and an untouched span is recognised
    // as empty.
    RowSpan span{h, 0};
    // Guarantees every cell at least one pixel each way, which keeps the divisions in draw_cell
    // from dividing by zero.
    if (w < PANEL_COLS || h < PANEL_ROWS) return RowSpan{};
    for (int r = 0; r < PANEL_ROWS; r++)
        for (int c = 0; c < PANEL_COLS; c++) {
            if (!differs(now, shown, r, c)) continue;
            draw_cell(now, r, c, font, colour, pixels, pitch, w, h);
            span.first = std::min(span.first, r * h / PANEL_ROWS);
            span.end = std::max(span.end, (r + 1) * h / PANEL_ROWS);
        }
    return span.first < span.end ? span : RowSpan{};
}
