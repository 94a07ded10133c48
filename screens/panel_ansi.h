// The panel in a terminal that is written to directly (the picture's): the
// bytes that bring the cells at (row, col) up to `now`. Only the cells that
// differ from `shown` are sent, or every one when shown is null; the 16 PC
// colours as ANSI's, glyphs as UTF-8. Pure.
#pragma once

#include <string>

#include "panel.h"

std::string panel_ansi(const PanelText &now, const PanelText *shown, int row, int col);
// The ANSI colour number of a PC colour (PC 1 is blue, ANSI 1 red).
int ansi_colour(int pc);
