// Where a terminal shows the panel, for the text page (80 x 25, fixed) and for
// a picture that scales into what is left.
#include "panel_place.h"

#include <gtest/gtest.h>

namespace {

// The cases below rest on a panel of 36 columns by 25 rows. The page has it beside from 80 + 36 =
// 116 columns, or below from 25 + 25 = 50 rows; the picture, whose numbers are its least size,
// from 76 columns or 37 rows.
const ScreenNeeds PAGE = {80, 25, false}, PICTURE = {40, 12, true};

// A fixed page keeps its 80 columns, so the panel stays at column 80 however wide the terminal is.
// The picture takes what the panel leaves: 84 of 120 columns, or 15 of 40 rows. When the panel is
// hidden its position is 0, 0 and the screen gets the whole terminal.
TEST(PanelPlace, BesideBelowOrHidden) {
    struct Case {
        const char *name;
        ScreenNeeds screen;
        int cols, rows;
        PanelWhere where;
        int col, row, screen_cols, screen_rows;
    } cases[] = {
        {"page, just room beside", PAGE, 116, 25, PanelWhere::BESIDE, 80, 0, 80, 25},
        {"page, wide: the panel against it", PAGE, 200, 60, PanelWhere::BESIDE, 80, 0, 80, 60},
        {"page, one column short, rows below", PAGE, 115, 50, PanelWhere::BELOW, 0, 25, 115, 25},
        {"page, one column and one row short", PAGE, 115, 49, PanelWhere::HIDDEN, 0, 0, 115, 49},
        {"page, wide but short", PAGE, 120, 24, PanelWhere::HIDDEN, 0, 0, 120, 24},
        {"page, the tests' tmux", PAGE, 120, 30, PanelWhere::BESIDE, 80, 0, 80, 30},
        {"picture, beside at the right edge", PICTURE, 120, 30, PanelWhere::BESIDE, 84, 0, 84, 30},
        {"picture, below at the bottom", PICTURE, 75, 40, PanelWhere::BELOW, 0, 15, 75, 15},
        {"picture, too small for both", PICTURE, 75, 36, PanelWhere::HIDDEN, 0, 0, 75, 36},
        {"picture, narrower than the panel", PICTURE, 35, 60, PanelWhere::HIDDEN, 0, 0, 35, 60},
    };
    for (const Case &c : cases) {
        PanelPlace p = panel_place(c.cols, c.rows, c.screen);
        EXPECT_EQ(int(p.where), int(c.where)) << c.name;
        EXPECT_EQ(p.col, c.col) << c.name;
        EXPECT_EQ(p.row, c.row) << c.name;
        EXPECT_EQ(p.screen_cols, c.screen_cols) << c.name;
        EXPECT_EQ(p.screen_rows, c.screen_rows) << c.name;
    }
}

TEST(PanelPlace, HintSaysWhatWouldMakeRoomCutToTheWidth) {
    EXPECT_EQ(panel_hint(PAGE, 200),
              "Panel: amplíe el terminal a 116 columnas o 50 filas (F9 lo quita).");
    EXPECT_EQ(panel_hint(PICTURE, 200),
              "Panel: amplíe el terminal a 76 columnas o 37 filas (F9 lo quita).");
    // These 13 characters take 14 bytes in UTF-8, where the í has two, so a cut by bytes would
    // lose the last e.
    EXPECT_EQ(panel_hint(PAGE, 13), "Panel: amplíe") << "cut by characters, not bytes";
}

} // namespace
