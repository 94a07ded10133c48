// The panel as the window draws it: the capture's cells at the font's size,
// each pixel doubled at twice that, never by a fraction, and only what
// changed drawn again.
#include "capture.h"
#include "layout.h"
#include "panel_pixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Both factors are odd, so modulo 256 no two codes share a byte in the same row and no two rows of
// a glyph are equal: a wrong glyph or row shows up. Code 40, row 3 gives 280 + 87 = 367, stored as
// 111.
Font test_font() {
    Font font{};
    for (int code = 0; code < 256; code++)
        for (int row = 0; row < 16; row++) font.glyph[code][row] = uint8_t(code * 7 + row * 29);
    return font;
}

// Each row starts at its own indent and has its own attribute, cut to a byte: row 11 gives 253 + 5
// = 258, stored as 2.
PanelText test_panel() {
    PanelText p;
    for (int r = 0; r < PANEL_ROWS; r++)
        p.put(r, r % 7, "fila " + std::to_string(r) + " ñandú ►", uint8_t(r * 23 + 5));
    return p;
}

// The values are distinct and none equals UNTOUCHED, so a pixel tells both its colour index and
// whether it was drawn at all.
const uint32_t COLOUR[16] = {0x1000, 0x1001, 0x1002, 0x1003, 0x1004, 0x1005, 0x1006, 0x1007,
                             0x1008, 0x1009, 0x100A, 0x100B, 0x100C, 0x100D, 0x100E, 0x100F};
constexpr uint32_t UNTOUCHED = 0xDEAD;

struct Picture {
    int w, h;
    std::vector<uint32_t> px;
    Picture(int w_, int h_) : w(w_), h(h_), px(size_t(w_) * size_t(h_), UNTOUCHED) {}
    // The rows are packed, so the pitch is w * 4 bytes. A null `shown` asks for the whole picture;
    // otherwise it is the panel taken to be on the picture already.
    RowSpan draw(const PanelText &now, const PanelText *shown, const Font &f) {
        return panel_draw32(now, shown, f, COLOUR, reinterpret_cast<uint8_t *>(px.data()), w * 4, w,
                            h);
    }
    uint32_t at(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)]; }
};

TEST(PanelPixels, AtTheFontsSizeAndTwiceIt) {
    Font font = test_font();
    PanelText panel = test_panel();
    std::vector<uint8_t> cells(PANEL_W * PANEL_H);
    cells_render(panel.cells, PANEL_COLS, PANEL_ROWS, font, cells.data(), PANEL_W);
    // cells_render gives the expected colour indices at scale 1. At scale 2, picture pixel (10, 7)
    // must match its pixel (5, 3).
    for (int scale : {1, 2}) {
        Picture pic(PANEL_W * scale, PANEL_H * scale);
        RowSpan span = pic.draw(panel, nullptr, font);
        EXPECT_EQ(span.first, 0);
        EXPECT_EQ(span.end, pic.h);
        for (int y = 0; y < pic.h; y++)
            for (int x = 0; x < pic.w; x++)
                ASSERT_EQ(pic.at(x, y), COLOUR[cells[(y / scale) * PANEL_W + x / scale]])
                    << "scale " << scale << " pixel " << x << "," << y;
    }
}

// The code whose glyph, at k times the font's size in the cell's colours,
// the pixels of cell (r, c) show; -1 when none does. As a person reads it.
int read_cell(const Picture &pic, const Font &font, int k, int r, int c, uint8_t attr) {
    uint32_t fg = COLOUR[attr & 15], bg = COLOUR[(attr >> 4) & 7];
    for (int code = 0; code < 256; code++) {
        bool all = true;
        for (int y = 0; y < FONT_H * k && all; y++)
            for (int x = 0; x < FONT_W * k && all; x++) {
                bool on = (font.glyph[code][y / k] << (x / k)) & 0x80;
                all = pic.at(c * FONT_W * k + x, r * FONT_H * k + y) == (on ? fg : bg);
            }
        if (all) return code;
    }
    return -1;
}

// From a window of 600 x 350 to a full screen, where the window puts the
// panel: every glyph reads back as the panel's, drawn at a whole multiple of
// the font's size, the rest black; where the font's own size does not fit,
// the line that says so reads back instead.
TEST(PanelPixels, ReadableAtEveryWindowSizeOrAHint) {
    Font font = test_font();
    PanelText panel = test_panel(), hint;
    hint.put(0, 0, "Panel: agrande la ventana.", 0x07);
    const struct {
        int w, h, scale;
    } windows[] = {{600, 350, 0},  {700, 350, 0},  {600, 700, 0},   {800, 600, 0},
                   {1024, 768, 1}, {1280, 720, 1}, {1920, 1080, 2}, {3840, 2160, 4}};
    for (const auto &win : windows) {
        SCOPED_TRACE(std::to_string(win.w) + " x " + std::to_string(win.h));
        Rect r = window_layout(win.w, win.h, true).panel;
        ASSERT_GT(r.w, 0);
        Picture pic(r.w, r.h);
        RowSpan span = pic.draw(panel, nullptr, font);
        EXPECT_EQ(span.first, 0);
        EXPECT_EQ(span.end, r.h);
        int k = panel_scale(r.w, r.h);
        EXPECT_EQ(k, win.scale);
        const PanelText &shows = k ? panel : hint;
        int kk = std::max(k, 1), rows = k ? PANEL_ROWS : 1, cols = k ? PANEL_COLS : 26;
        for (int row = 0; row < rows; row++)
            for (int c = 0; c < cols; c++) {
                uint8_t a = shows.attr(row, c);
                if ((a & 15) == ((a >> 4) & 7)) continue; // one colour: nothing to read
                ASSERT_EQ(read_cell(pic, font, kk, row, c, a), shows.ch(row, c))
                    << "cell " << row << "," << c;
            }
        // Beyond the cells, black.
        for (int y = 0; y < r.h; y++)
            for (int x = 0; x < r.w; x++)
                if (x >= cols * FONT_W * kk || y >= rows * FONT_H * kk) {
                    ASSERT_EQ(pic.at(x, y), COLOUR[0]) << x << "," << y;
                }
    }
}

TEST(PanelPixels, OnlyTheChangedCellsAreDrawnAgain) {
    Font font = test_font();
    PanelText before = test_panel(), after = before;
    after.put(3, 10, "X", 0x4E);
    after.put(20, 35, "Y", 0x1F);
    Picture pic(600, 700);
    RowSpan span = pic.draw(after, &before, font);
    EXPECT_EQ(span.first, 3 * FONT_H);
    EXPECT_EQ(span.end, 21 * FONT_H);
    for (int y = 0; y < pic.h; y++)
        for (int x = 0; x < pic.w; x++) {
            int r = y / FONT_H, c = x / FONT_W;
            bool changed = (r == 3 && c == 10) || (r == 20 && c == 35);
            ASSERT_EQ(pic.at(x, y) != UNTOUCHED, changed) << x << "," << y;
        }
    RowSpan none = pic.draw(after, &after, font);
    EXPECT_EQ(none.first, none.end) << "nothing changed, nothing drawn";
}

} // namespace
