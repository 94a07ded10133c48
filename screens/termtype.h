// What the terminal named by TERM can show, from its terminfo description.
#pragma once

#include <string>

struct TermType {
    bool draws = false; // it can place the cursor: a screen can draw on it
    std::string name;   // the description to draw with
    std::string why;    // when it cannot draw: one line that says why
};

// TERM's own description when terminfo has one that places the cursor; a
// plain ANSI or VT100 one when TERM is unset or unknown; none for a terminal
// that cannot place the cursor (TERM=dumb), which would show garbage.
TermType term_type(const char *term);
