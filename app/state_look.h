// How each philosopher's state looks, said in this one place: the text
// attribute of its label, the colour of that label's background as the text
// page shows it, and the nearest colour a trace viewer names. The display
// draws its labels with it; the run's panel, trace file and report show the
// states in the same colours. Plain constants, indexed by the state
// (THINKING, HUNGRY, EATING, as the trace's philosopher records carry it):
// observe reads them through app_state_look and links nothing of the
// application.
#pragma once

#include <cstdint>

struct StateLook {
    uint8_t attr;             // black on grey, on green, on red
    const char *rgb;          // the background, "#RRGGBB"
    const char *trace_colour; // a colour name of the trace viewer's
};

constexpr StateLook STATE_LOOK[3] = {
    {0x70, "#AAAAAA", "grey"},
    {0x20, "#00AA00", "good"},
    {0x40, "#AA0000", "terrible"},
};
