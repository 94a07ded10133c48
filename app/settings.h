// The display settings chosen on the command line, read by the whole demonstration.
#pragma once

#include <cstdint>

#include "state.h"

struct LabelPos {
    int16_t col;
    int16_t row;
};

extern int16_t textmode;                // 0 graphic display, 1 text display (-t)
extern LabelPos labelpos[PHILOSOPHERS]; // text display only: where each state label sits

// Reads the one optional word. Returns 1 when the help screen was asked for
// (and has been printed), 0 when the demonstration is to run.
int read_option(int argc, char **argv);
