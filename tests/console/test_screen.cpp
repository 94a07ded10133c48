/*
 * Runs the text-mode writers and reads the page back as raw character and attribute bytes from
 * segment B800h. The fixture first fills the page with a marker byte, so a cell that was skipped
 * shows up as clearly as one written by mistake.
 */
#include <cstring>
#include <gtest/gtest.h>

#include "console.h"

namespace {

struct Cell {
    uint8_t ch, attr;
    bool operator==(const Cell &o) const { return ch == o.ch && attr == o.attr; }
};

Cell cell(int col, int row) {
    const uint8_t *p = mk_fp(0xB800, static_cast<uint16_t>((row * 80 + col) * 2));
    return {p[0], p[1]};
}

// The fill is 96 bytes longer than the 4000-byte page, which lets a test see a write just past its
// end.
class Screen : public ::testing::Test {
  protected:
    // Every cell starts as something no call here writes.
    void SetUp() override { std::memset(mk_fp(0xB800, 0), 0xEE, 4096); }
};

TEST_F(Screen, PutstrRunsOnLinearly) {
    putstr("abc", 78, 3, 0x1F);
    EXPECT_EQ(cell(78, 3), (Cell{'a', 0x1F}));
    EXPECT_EQ(cell(79, 3), (Cell{'b', 0x1F}));
    EXPECT_EQ(cell(0, 4), (Cell{'c', 0x1F}));
    EXPECT_EQ(cell(1, 4), (Cell{0xEE, 0xEE})) << "the terminating zero is not written";
}

// Columns are not clipped, only added to the offset: (80, 2) is cell 240, which is (0, 3), and
// (-1, 5) is cell 399, which is (79, 4).
TEST_F(Screen, CellsLandWhereTheOffsetSays) {
    struct {
        int col, row, at_col, at_row;
    } const cases[] = {{0, 0, 0, 0}, {79, 24, 79, 24}, {80, 2, 0, 3}, {-1, 5, 79, 4}};
    for (const auto &c : cases) {
        putcell('x', static_cast<int16_t>(c.col), static_cast<int16_t>(c.row), 0x4E);
        EXPECT_EQ(cell(c.at_col, c.at_row), (Cell{'x', 0x4E})) << c.col << "," << c.row;
    }
}

TEST_F(Screen, ControlCodesAreStoredAsGlyphs) {
    const char codes[] = {10, 13, 7, 8, 9, 27, 0};
    putstr(codes, 10, 10, 0x07);
    for (int k = 0; codes[k]; k++) EXPECT_EQ(cell(10 + k, 10), (Cell{uint8_t(codes[k]), 0x07}));
}

TEST_F(Screen, EmptyStringWritesNothing) {
    putstr("", 5, 5, 0x70);
    const uint8_t *page = mk_fp(0xB800, 0);
    for (int i = 0; i < 4000; i++) ASSERT_EQ(page[i], 0xEE) << i;
}

TEST_F(Screen, ClearscreenBlanksEveryCell) {
    clearscreen(0x07);
    for (int row = 0; row < 25; row++)
        for (int col = 0; col < 80; col++) ASSERT_EQ(cell(col, row), (Cell{32, 0x07}));
    EXPECT_EQ(*mk_fp(0xB800, 4000), 0xEE) << "nothing beyond the page";
}

} // namespace
