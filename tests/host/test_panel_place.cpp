// Where a terminal shows the panel, for the text page (80 x 25, fixed) and for
// a picture that scales into what is left.
#include "pace.h"
#include "panel_place.h"
#include "panel_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <regex>

namespace {

// Columns, rows and whether the screen scales. For PICTURE the two sizes are a minimum: at 75 x 40
// it gets 75 x 15, and at 75 x 36 the 11 rows left over the panel are too few.
const ScreenNeeds PAGE = {80, 25, false}, PICTURE = {40, 12, true};

// The sizes sit on either side of each limit. The panel takes 36 columns or 25 rows, so the page
// needs 80 + 36 = 116 columns to have it beside, or 25 + 25 = 50 rows to have it below. Beside is
// preferred when both fit, as at 200 x 60. A hidden panel leaves the screen the whole terminal.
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
        // As int, so that a failure prints a number for the scoped enum.
        EXPECT_EQ(int(p.where), int(c.where)) << c.name;
        EXPECT_EQ(p.col, c.col) << c.name;
        EXPECT_EQ(p.row, c.row) << c.name;
        EXPECT_EQ(p.screen_cols, c.screen_cols) << c.name;
        EXPECT_EQ(p.screen_rows, c.screen_rows) << c.name;
    }
}

// At every common width and every height from 24 to 60 rows, the note of a
// screen whose panel has no room says how to make it, whole in the row, and
// each size it names shows the panel; where the panel shows it says nothing
// of it.
TEST(PanelNote, EveryHintIsWholeAndTrue) {
    const struct Display {
        const char *name;
        ScreenNeeds needs;
        int note_rows, least_rows; // a terminal with a note row
        const char *why, *why_brief;
    } displays[] = {
        {"page", PAGE_NEEDS, PAGE_NOTE_ROWS, PAGE_NEEDS.rows + 1, "", ""},
        {"picture", PICTURE_NEEDS, PICTURE_NOTE_ROWS, 1,
         "Sin pantalla gráfica: la escena se dibuja en el terminal.", "Sin pantalla gráfica."},
    };
    // Groups 1 and 2 hold a full size, group 3 columns alone, group 4 rows alone; only one
    // alternative matches at a time.
    static const std::regex size("(\\d+) x (\\d+)|(\\d+) columnas|(\\d+) filas");
    for (const Display &d : displays)
        for (int cols : {70, 80, 90, 100, 116, 120})
            for (int rows = std::max(24, d.least_rows); rows <= 60; rows++) {
                if (!d.needs.scales && cols < d.needs.cols) continue; // no page, no note
                SCOPED_TRACE(std::string(d.name) + " at " + std::to_string(cols) + " x " +
                             std::to_string(rows));
                // The last argument is the width the note may fill, one column less than the
                // terminal: 79 at 80 columns.
                std::string note =
                    panel_note(d.why, d.why_brief, d.needs, cols, rows, d.note_rows, cols - 1);
                EXPECT_LE(text_width(note), cols - 1) << note;
                // The note's rows are not available to the panel, so they come off the height here
                // and again for each size the hint names.
                bool shows =
                    panel_place(cols, rows - d.note_rows, d.needs).where != PanelWhere::HIDDEN;
                size_t at = note.find("Panel: amplíe");
                if (shows) {
                    EXPECT_EQ(at, std::string::npos) << note;
                    continue;
                }
                // Must stop the test here: substr below throws when given npos.
                ASSERT_NE(at, std::string::npos) << note;
                // The hint ends in a full stop, so any other last character means its end was
                // lost.
                EXPECT_EQ(note.back(), '.') << "cut: " << note;
                // Starting at the hint keeps numbers in the text before it from being read as
                // sizes.
                std::string hint = note.substr(at);
                int named = 0;
                for (std::sregex_iterator it(hint.begin(), hint.end(), size), end; it != end;
                     ++it, ++named) {
                    const std::smatch &m = *it;
                    // A dimension the hint leaves out stays as it is: at 100 x 30, "116 columnas"
                    // is tried as 116 x 30.
                    int c = m[1].matched ? std::stoi(m[1]) : m[3].matched ? std::stoi(m[3]) : cols;
                    int r = m[2].matched ? std::stoi(m[2]) : m[4].matched ? std::stoi(m[4]) : rows;
                    EXPECT_TRUE(c > cols || r > rows) << m[0] << " is no larger: " << note;
                    EXPECT_NE(int(panel_place(c, r - d.note_rows, d.needs).where),
                              int(PanelWhere::HIDDEN))
                        << m[0] << " does not show the panel: " << note;
                }
                // Without this, a hint naming no size would pass, since the loop would check
                // nothing.
                EXPECT_GE(named, 1) << note;
                if (cols >= 100 && *d.why) {
                    // Without its full stop the brief reason is also how the long one begins, so
                    // either wording passes.
                    std::string said(d.why_brief, strlen(d.why_brief) - 1);
                    EXPECT_EQ(note.rfind(said, 0), 0u) << "why the picture is here: " << note;
                }
            }
}

TEST(PanelNote, CutsByCharactersWhereNothingFits) {
    // The limit of 13 counts characters: "Panel: amplíe" has 13 but takes 14 bytes in UTF-8, so a
    // cut by bytes would lose the last letter.
    EXPECT_EQ(panel_note("", "", PAGE_NEEDS, 80, 30, 0, 13), "Panel: amplíe");
    EXPECT_EQ(text_cut("señal", 3), "señ");
    EXPECT_EQ(text_width("señal"), 5);
}

} // namespace

namespace {

// The pace reached is said only where the host falls more than 5 % short of
// the speed asked, rounded to what the eye needs.
TEST(PaceNote, OnlyWhereTheHostFallsShort) {
    // The kept pace loses detail as it grows: 1210.4 shows as 1210, 7.42 as 7,4 with a decimal
    // comma, and 0.2, being below one, as the fraction 1/5.
    struct Case {
        double asked, kept;
        const char *panel, *note;
    } cases[] = {
        {1, 1, "x1", ""},
        {1000, 960, "x1000", ""}, // 4 % short: kept
        {4000, 1210.4, "x1210 de x4000",
         "El reloj va a x1210, no a los x4000 pedidos: este ordenador no da para más."},
        {8, 7.42, "x7,4 de x8",
         "El reloj va a x7,4, no a los x8 pedidos: este ordenador no da para más."},
        {0.25, 0.2, "x1/5 de x1/4",
         "El reloj va a x1/5, no a los x1/4 pedidos: este ordenador no da para más."},
    };
    for (const Case &c : cases) {
        // Both texts get the same pair, so they must agree on when the host falls short: 960 of
        // 1000 gives no note and the panel shows only the pace asked, while 7.42 of 8, about 7 %
        // short, shows in both.
        EXPECT_EQ(pace_text(c.asked, c.kept), c.panel) << c.asked << " " << c.kept;
        EXPECT_EQ(pace_note(c.asked, c.kept), c.note) << c.asked << " " << c.kept;
    }
}

} // namespace
