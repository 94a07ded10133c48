// The text banner on row 24, on the virtual text page.
#include <gtest/gtest.h>

#include <cstring>

#include "build.h"
#include "mainloop.h"
#include "pc.h"

namespace {

uint8_t *page() { return mk_fp(0xB800, 0); }
// A cell is a glyph byte followed by its attribute byte, so column 79 of row 24 lies at 3998 and
// 3999, the end of the 4000 bytes SetUp fills.
uint8_t ch_at(int col, int row) { return page()[(row * 80 + col) * 2]; }
uint8_t attr_at(int col, int row) { return page()[(row * 80 + col) * 2 + 1]; }

const uint8_t LEAD_ATTR = TOVRA_MAILBOX ? 0x70 : 0x00;
const uint8_t TAIL_ATTR = LEAD_ATTR;

class Banner : public ::testing::Test {
  protected:
    void SetUp() override { memset(page(), 0x55, 4000); } // a sentinel in every byte
    int written_cells() const {
        int n = 0;
        // A cell counts once if either of its bytes has changed.
        for (int i = 0; i < 2000; i++) n += page()[i * 2] != 0x55 || page()[i * 2 + 1] != 0x55;
        return n;
    }
};

TEST_F(Banner, StartsBeyondTheRightEdgeBehaveLikeColumn79) {
    for (int16_t start : {79, 80, 320, 32767}) {
        SCOPED_TRACE(start);
        // The framework calls SetUp once per test, so each further start needs a fresh page or the
        // count would include earlier cells.
        SetUp();
        EXPECT_EQ(text_banner(start), 78);
        EXPECT_EQ(written_cells(), 1);
        EXPECT_EQ(ch_at(79, 24), 0xB2);
        EXPECT_EQ(attr_at(79, 24), LEAD_ATTR);
    }
}

TEST_F(Banner, TheLastVisibleStepDrawsOnlyTheFullBlock) {
    const int16_t L = banner_length();
    // From -L + 1 only the last of the L characters is still on the screen, at column 0.
    EXPECT_EQ(text_banner(static_cast<int16_t>(-L + 1)), -L);
    EXPECT_EQ(written_cells(), 1);
    EXPECT_EQ(ch_at(0, 24), 0xDB);
    EXPECT_EQ(attr_at(0, 24), TAIL_ATTR);
}

TEST_F(Banner, AStartWhollyLeftOfTheScreenDrawsNothingAndRestartsAt79) {
    const int16_t L = banner_length();
    for (int16_t start :
         {static_cast<int16_t>(-L), static_cast<int16_t>(-L - 1), int16_t{-32768}}) {
        SCOPED_TRACE(start);
        EXPECT_EQ(text_banner(start), 79);
        EXPECT_EQ(written_cells(), 0);
    }
}

TEST_F(Banner, SegmentsFollowOneAnotherWithTheirAttributes) {
    text_banner(0);
    // Three shades and two blanks fill columns 0-4, which is why the attribute is checked on both
    // sides of the step from 4 to 5. The 41 characters after them put the next word at column 46.
    const char *text = "\xB2\xB1\xB0  Solucion de la cena de los filosofos con ";
    for (int c = 0; text[c]; c++) EXPECT_EQ(ch_at(c, 24), static_cast<uint8_t>(text[c])) << c;
    EXPECT_EQ(attr_at(4, 24), LEAD_ATTR);
    EXPECT_EQ(attr_at(5, 24), TOVRA_MAILBOX ? 0x7F : 0x0C);
    const char *word = TOVRA_MAILBOX ? "buzones " : "semaforos ";
    for (int c = 0; word[c]; c++) {
        EXPECT_EQ(ch_at(46 + c, 24), static_cast<uint8_t>(word[c]));
        EXPECT_EQ(attr_at(46 + c, 24), TOVRA_MAILBOX ? 0x7C : 0x0C);
    }
}

// A whole cycle as main_loop drives it: only row 24, columns 0-79, are
// written, the text ends where its length says, and the full block trails.
TEST_F(Banner, AFullCycleStaysOnRow24AndLeavesATrailOfFullBlocks) {
    const int16_t L = banner_length();
    int16_t pos = 320;
    int steps = 0;
    do {
        // Each result is the next start, and the step limit ends the loop even if the banner never
        // restarts.
        pos = text_banner(pos);
        steps++;
        for (int i = 0; i < 24 * 80; i++) ASSERT_EQ(page()[i * 2], 0x55) << "row " << i / 80;
    } while (pos != 79 && steps < 100000);
    // 320 acts as 79, so the starts from 79 down to -L + 1 make L + 79 drawing steps; one more
    // call, from -L, draws nothing and returns 79.
    EXPECT_EQ(steps, L + 80);
    for (int c = 0; c < 80; c++) {
        // The block at the text's end has passed over every column by now, with nothing drawn
        // after it to replace it.
        EXPECT_EQ(ch_at(c, 24), 0xDB) << c;
        EXPECT_EQ(attr_at(c, 24), TAIL_ATTR) << c;
    }
}

} // namespace
