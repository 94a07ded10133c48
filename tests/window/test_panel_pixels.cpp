// The panel as the window draws it: the capture's cells at the font's size,
// each pixel doubled at twice that, and only what changed drawn again.
#include "capture.h"
#include "panel_pixels.h"

#include <gtest/gtest.h>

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

// The cell of n across a picture of `size` pixels that pixel p falls in:
// cell i covers [i * size / n, (i + 1) * size / n).
int cell_of(int p, int size, int n) {
    // The bounds round down, so for 613 pixels and 25 cells, cell 0 ends before pixel 24 and pixel
    // 24 is in cell 1. p must be below size: the last cell then ends the walk, as n * size / n is
    // size.
    int i = 0;
    while ((i + 1) * size / n <= p) i++;
    return i;
}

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

// Every cell fills its share of a picture of any size, no more and no gap.
TEST(PanelPixels, AnySizeIsCoveredByTheCellsColours) {
    Font font = test_font();
    PanelText panel = test_panel();
    for (auto [w, h] : {std::pair{500, 613}, std::pair{331, 401}, std::pair{36, 25}}) {
        Picture pic(w, h);
        pic.draw(panel, nullptr, font);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                int r = cell_of(y, h, PANEL_ROWS), c = cell_of(x, w, PANEL_COLS);
                uint8_t a = panel.attr(r, c);
                uint32_t got = pic.at(x, y);
                // At these sizes the glyph's shape is not checked, only that the pixel has its own
                // cell's foreground or background. Attribute 0xEB allows colours 11 and 6, since
                // the top bit is left out of the background. A gap would still hold UNTOUCHED.
                ASSERT_TRUE(got == COLOUR[a & 15] || got == COLOUR[(a >> 4) & 7])
                    << w << " x " << h << " pixel " << x << "," << y;
            }
    }
}

TEST(PanelPixels, OnlyTheChangedCellsAreDrawnAgain) {
    Font font = test_font();
    PanelText before = test_panel(), after = before;
    after.put(3, 10, "X", 0x4E);
    after.put(20, 35, "Y", 0x1F);
    // The picture starts blank although `before` is passed as shown, so any pixel that differs
    // from UNTOUCHED was drawn by this one call.
    Picture pic(600, 700);
    RowSpan span = pic.draw(after, &before, font);
    // The span is a single range from the top of row 3 to the end of row 20, though the rows
    // between them are not drawn.
    EXPECT_EQ(span.first, 3 * 700 / PANEL_ROWS);
    EXPECT_EQ(span.end, 21 * 700 / PANEL_ROWS);
    for (int y = 0; y < pic.h; y++)
        for (int x = 0; x < pic.w; x++) {
            int r = cell_of(y, pic.h, PANEL_ROWS), c = cell_of(x, pic.w, PANEL_COLS);
            bool changed = (r == 3 && c == 10) || (r == 20 && c == 35);
            ASSERT_EQ(pic.at(x, y) != UNTOUCHED, changed) << x << "," << y;
        }
    RowSpan none = pic.draw(after, &after, font);
    EXPECT_EQ(none.first, none.end) << "nothing changed, nothing drawn";
}

} // namespace
