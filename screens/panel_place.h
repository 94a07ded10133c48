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

// The line for a terminal of cols x rows that cannot show the panel: each
// size it names shows it. `note_rows` of the terminal's rows are not the
// placement's (the picture's note row). "" where the panel has room; brief,
// a shorter form.
std::string panel_hint(ScreenNeeds screen, int cols, int rows, int note_rows, bool brief);

// A note row of at most `width` cells: `first` (or its brief form) and the
// hint, each whole, in the longest form that fits; only where nothing fits
// is the line cut.
std::string panel_note(const std::string &first, const std::string &first_brief, ScreenNeeds screen,
                       int cols, int rows, int note_rows, int width);

// Characters of UTF-8 text, and its first `width` of them.
int text_width(const std::string &utf8);
std::string text_cut(const std::string &utf8, int width);
