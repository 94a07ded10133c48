/*
 * Draws the text panel cell by cell into a 32-bit picture at a whole-number scale and reports
 * which rows it wrote. A null shown means a full redraw, which clears the picture first and
 * reports its whole height. Otherwise only changed cells are drawn, and the span runs from the
 * first changed row to the last.
 */
#include "panel_pixels.h"

#include <algorithm>

#include "messages.h"

namespace {

constexpr int PX_W = PANEL_COLS * FONT_W, PX_H = PANEL_ROWS * FONT_H;

// Cell (r, c) at k times the font's size from the picture's top left, where
// it lies wholly inside w x h.
void draw_cell(const PanelText &p, int r, int c, int k, const Font &font, const uint32_t colour[16],
               uint8_t *pixels, int pitch, int w, int h) {
    int x0 = c * FONT_W * k, y0 = r * FONT_H * k;
    if (x0 + FONT_W * k > w || y0 + FONT_H * k > h) return;
    const uint8_t *glyph = font.glyph[p.ch(r, c)];
    // Attribute 1Fh gives colour 15 on colour 1; bit 7 is masked off, so backgrounds come from the
    // first eight colours.
    uint32_t fg = colour[p.attr(r, c) & 15], bg = colour[(p.attr(r, c) >> 4) & 7];
    for (int y = 0; y < FONT_H * k; y++) {
        uint8_t bits = glyph[y / k];
        uint32_t *row = reinterpret_cast<uint32_t *>(pixels + size_t(y0 + y) * size_t(pitch)) + x0;
        // At k = 2, x of 0 and 1 both test bit 7 of the glyph row, and x of 14 and 15 test bit 0.
        for (int x = 0; x < FONT_W * k; x++) row[x] = (bits << (x / k)) & 0x80 ? fg : bg;
    }
}

bool differs(const PanelText &now, const PanelText *shown, int r, int c) {
    return !shown || now.ch(r, c) != shown->ch(r, c) || now.attr(r, c) != shown->attr(r, c);
}

void clear(uint8_t *pixels, int pitch, int w, int h, uint32_t black) {
    for (int y = 0; y < h; y++) {
        uint32_t *row = reinterpret_cast<uint32_t *>(pixels + size_t(y) * size_t(pitch));
        std::fill(row, row + w, black);
    }
}

} // namespace

int panel_scale(int w, int h) { return std::min(w / PX_W, h / PX_H); }

RowSpan panel_draw32(const PanelText &now, const PanelText *shown, const Font &font,
                     const uint32_t colour[16], uint8_t *pixels, int pitch, int w, int h) {
    if (w <= 0 || h <= 0) return RowSpan{};
    int k = panel_scale(w, h);
    if (k < 1) {
        // Too small to read: the line that says so, at the font's size.
        if (shown) return RowSpan{};
        clear(pixels, pitch, w, h, colour[0]);
        PanelText hint;
        int cols = hint.put(0, 0, message(Msg::WINDOW_TOO_SMALL).text, 0x07);
        for (int c = 0; c < cols; c++) draw_cell(hint, 0, c, 1, font, colour, pixels, pitch, w, h);
        return RowSpan{0, h};
    }
    if (!shown) clear(pixels, pitch, w, h, colour[0]);
    // Starts inverted, so the first changed cell sets both ends; with no change, first stays at h
    // and the result is an empty span.
    RowSpan span{h, 0};
    for (int r = 0; r < PANEL_ROWS; r++)
        for (int c = 0; c < PANEL_COLS; c++) {
            if (!differs(now, shown, r, c)) continue;
            draw_cell(now, r, c, k, font, colour, pixels, pitch, w, h);
            span.first = std::min(span.first, r * FONT_H * k);
            span.end = std::max(span.end, (r + 1) * FONT_H * k);
        }
    // The clear also wrote the rows below the panel, so they must be reported too.
    if (!shown) span = RowSpan{0, h};
    return span.first < span.end ? span : RowSpan{};
}
