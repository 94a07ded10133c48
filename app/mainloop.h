// The main task's loop: the scrolling banner and the watch for ESC.
#pragma once

#include <cstdint>

// Returns once ESC has been read.
void main_loop();
// Draws the text banner on row 24 from column `start`; returns the next start.
int16_t text_banner(int16_t start);
// Cells in the text banner, all six segments.
int16_t banner_length();
