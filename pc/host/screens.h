// What the front-end thread knows of the screens beyond screen.h.
#pragma once

#include "screen.h"

// The graphic frame in the terminal, with a one-line note of why it is there.
Screen *make_terminal_graphic_note(const char *why);
