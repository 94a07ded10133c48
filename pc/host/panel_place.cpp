/*
 * Decides from sizes alone where the panel fits, and words the hint for when it fits nowhere.
 */
#include "panel_place.h"

#include <algorithm>
#include <cstdio>

PanelPlace panel_place(int term_cols, int term_rows, ScreenNeeds s) {
    PanelPlace p;
    p.screen_cols = term_cols;
    p.screen_rows = term_rows;
    // Beside is tried first; if neither place fits, the defaults stand: HIDDEN, with the whole
    // terminal left to the screen.
    if (term_cols >= s.cols + PANEL_COLS && term_rows >= std::max(s.rows, PANEL_ROWS)) {
        p.where = PanelWhere::BESIDE;
        p.screen_cols = s.scales ? term_cols - PANEL_COLS : s.cols;
        p.col = p.screen_cols;
    } else if (term_rows >= s.rows + PANEL_ROWS && term_cols >= std::max(s.cols, PANEL_COLS)) {
        p.where = PanelWhere::BELOW;
        p.screen_rows = s.scales ? term_rows - PANEL_ROWS : s.rows;
        p.row = p.screen_rows;
    }
    return p;
}

std::string panel_hint(ScreenNeeds s, int width) {
    char buf[128];
    snprintf(buf, sizeof buf, "Panel: amplíe el terminal a %d columnas o %d filas (F9 lo quita).",
             s.cols + PANEL_COLS, s.rows + PANEL_ROWS);
    std::string out;
    int n = 0;
    for (const char *c = buf; *c && n < width; n++) {
        // Steps over UTF-8 continuation bytes, so the two-byte í counts as one cell and is never
        // split.
        const char *next = c + 1;
        while ((*next & 0xC0) == 0x80) next++;
        out.append(c, next);
        c = next;
    }
    return out;
}
