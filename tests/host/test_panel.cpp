// The panel's cells as the watcher writes them: UTF-8 in, code page 437 out,
// cut at the panel's edge; and read back as a person sees them.
#include "panel.h"

#include <gtest/gtest.h>

namespace {

TEST(PanelText, PutsCodePage437CellsCutAtTheEdge) {
    struct Case {
        const char *name;
        int col;
        std::string text;
        int end;         // what put returns
        std::string row; // row_text afterwards
    } cases[] = {
        {"plain", 2, "mutex 1", 9, "  mutex 1"},
        {"accents and ñ are the PC's own", 0, "semáforo buzón señal", 20, "semáforo buzón señal"},
        {"cut at the right edge", 30, "0123456789", PANEL_COLS,
         "                              012345"},
        {"no such glyph", 0, "x€y", 3, "x?y"},
        {"a broken sequence is one '?', and what broke it is kept", 0, "a\xc3z\xe2\x82", 4, "a?z?"},
        {"begun left of the panel", -2, "abcd", 2, "cd"},
        {"the marker of the running task", 0, "\u25BA principal", 11, "\u25BA principal"},
    };
    for (const Case &c : cases) {
        PanelText p;
        EXPECT_EQ(p.put(5, c.col, c.text, 0x1E), c.end) << c.name;
        EXPECT_EQ(p.row_text(5), c.row) << c.name;
        EXPECT_EQ(p.row_text(4), "") << c.name;
    }
}

TEST(PanelText, CellsHoldTheAttributeAndCompareWhole) {
    PanelText a, b;
    EXPECT_EQ(a, b);
    a.put(0, 0, "á", 0x4F);
    EXPECT_EQ(a.ch(0, 0), 0xA0);
    EXPECT_EQ(a.attr(0, 0), 0x4F);
    EXPECT_EQ(a.attr(0, 1), 0x07) << "a blank cell is grey on black";
    EXPECT_NE(a, b);
    b.put(0, 0, "á", 0x4E);
    EXPECT_NE(a, b) << "same text, another colour";
    a.put(PANEL_ROWS, 0, "fuera", 0x07);
    a.put(-1, 0, "fuera", 0x07);
    b.put(0, 0, "á", 0x4F);
    EXPECT_EQ(a, b) << "rows outside the panel are not written";
}

} // namespace
