/*
 * Checks how a 320x200 frame is fitted to a terminal and drawn with upper half blocks, each cell
 * holding two pixels, one above the other. The render tests turn the escape output back into a
 * list of cell colours with cells, so they compare colours rather than exact bytes.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "halfblock.h"

namespace {

TEST(HalfblockFit, KeepsFourToThreeInsideTheTerminal) {
    // The height is in pixels, two per text row. In the first case 29 rows allow 58 pixels, which
    // at 4:3 gives 77 columns, and 77 columns in turn give 57 pixels.
    struct {
        int cols, rows, want_cols, want_pixels;
    } cases[] = {
        {100, 29, 77, 57},   // limited by height
        {40, 100, 40, 30},   // limited by width
        {160, 60, 160, 120}, // exactly 4:3
        {1, 1, 1, 1},        // never empty
    };
    for (auto &c : cases) {
        HalfblockSize s = halfblock_fit(c.cols, c.rows);
        EXPECT_EQ(s.cols, c.want_cols) << c.cols << "x" << c.rows;
        EXPECT_EQ(s.pixels, c.want_pixels) << c.cols << "x" << c.rows;
        EXPECT_LE(s.pixels, c.rows * 2);
    }
}

struct Cell {
    std::string fg, bg;
};

// The colours of every half-block cell, in order, tracking the last SGR set.
std::vector<Cell> cells(const std::string &s) {
    std::vector<Cell> out;
    std::string fg, bg;
    // Resets and cursor moves are matched but change nothing, so a cell inherits the last colours
    // set even when the renderer does not repeat them.
    std::regex token("\x1b\\[(38|48);2;(\\d+;\\d+;\\d+)m|\x1b\\[0m|\x1b\\[\\d+;1H|\xe2\x96\x80");
    for (auto it = std::sregex_iterator(s.begin(), s.end(), token); it != std::sregex_iterator();
         ++it) {
        std::string m = it->str();
        if ((*it)[1] == "38")
            fg = (*it)[2];
        else if ((*it)[1] == "48")
            bg = (*it)[2];
        else if (m == "\xe2\x96\x80")
            out.push_back({fg, bg});
    }
    return out;
}

TEST(HalfblockRender, UpperPixelAsForegroundLowerAsBackgroundThroughDacAndMask) {
    std::vector<uint8_t> frame(320 * 200, 0);
    for (int x = 0; x < 320; x++) frame[x] = 0x11;                     // row 0: colour 11h
    for (int x = 0; x < 320; x++) frame[320 + x] = x < 160 ? 2 : 0x83; // row 1
    uint8_t dac[768] = {};
    // The widened values below agree with v << 2 | v >> 4: for 32 that is 128 + 2 = 130.
    dac[0x11 * 3 + 0] = 63; // 63 widens to 255
    dac[0x11 * 3 + 2] = 32; // 32 widens to 130
    dac[2 * 3 + 1] = 1;     // 1 widens to 4
    dac[3 * 3 + 2] = 63;    // 83h under mask 0Fh is colour 3
    std::vector<Cell> c = cells(halfblock_render(frame.data(), dac, 0x0F, {320, 200}));
    ASSERT_EQ(c.size(), 320u * 100u);
    // Mask 0Fh also turns 11h into 1, which is black here.
    EXPECT_EQ(c[0].fg, "0;0;0");
    EXPECT_EQ(c[0].bg, "0;4;0");
    EXPECT_EQ(c[319].bg, "0;0;255");
    c = cells(halfblock_render(frame.data(), dac, 0xFF, {320, 200}));
    EXPECT_EQ(c[0].fg, "255;0;130");
    EXPECT_EQ(c[319].bg, "0;0;0") << "83h unmasked is black";
}

TEST(HalfblockRender, ScalesAndLeavesAnOddLastRowWithoutALowerHalf) {
    std::vector<uint8_t> frame(320 * 200, 1);
    for (int y = 100; y < 200; y++)
        for (int x = 160; x < 320; x++) frame[y * 320 + x] = 2; // bottom right quarter
    uint8_t dac[768] = {};
    dac[1 * 3] = 63;
    dac[2 * 3 + 1] = 63;
    std::vector<Cell> c = cells(halfblock_render(frame.data(), dac, 0xFF, {4, 3}));
    ASSERT_EQ(c.size(), 8u); // 4 cells by 2 rows
    EXPECT_EQ(c[0].fg, "255;0;0");
    EXPECT_EQ(c[7].fg, "0;255;0");
    EXPECT_EQ(c[7].bg, "0;0;0") << "no lower pixel on the odd last row";
    // Cells run row by row, so with 4 columns c[5] is column 1 of the second row and c[7] is
    // column 3. Their backgrounds come from the fourth pixel row.
    c = cells(halfblock_render(frame.data(), dac, 0xFF, {4, 4}));
    EXPECT_EQ(c[3].bg, "255;0;0") << "second pixel row lies in the top half";
    EXPECT_EQ(c[5].bg, "255;0;0") << "second column lies in the left half";
    EXPECT_EQ(c[7].fg, "0;255;0");
}

} // namespace
