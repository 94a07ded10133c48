// Where a terminal shows the panel: beside the system's screen when there is
// room, below it when there is not but the rows are there, else not at all,
// with a line that says how to make room. Pure.
#pragma once

#include <string>

#include "panel.h"

enum class PanelWhere { BESIDE, BELOW, HIDDEN };

struct PanelPlace {
    PanelWhere where = PanelWhere::HIDDEN;
    int col = 0, row = 0; // its top left cell, BESIDE or BELOW
    int screen_cols = 0;  // what is left to the system's screen, in cells
    int screen_rows = 0;
};

// What the system's screen needs around it, from its top left corner: at
// least cols x rows cells; a screen that scales takes all that is left, one
// that does not (the text page) exactly that, and the panel stands against it.
struct ScreenNeeds {
    int cols, rows;
    bool scales;
};

PanelPlace panel_place(int term_cols, int term_rows, ScreenNeeds screen);

// The line for a terminal that cannot show the panel, cut to `width` cells.
std::string panel_hint(ScreenNeeds screen, int width);
