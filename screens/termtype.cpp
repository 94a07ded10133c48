#include "termtype.h"
#include "messages.h"

#define NCURSES_NOMACROS
#include <curses.h>
#include <term.h>

namespace {

// The ones that most terminals understand, tried in turn when TERM names none.
const char *const PLAIN[] = {"ansi", "vt100"};

enum class Entry { MISSING, NO_CURSOR, DRAWS };

// Looks the description up without printing anything, and lets it go again.
Entry look_up(const char *name) {
    int err = 0;
    if (setupterm(name, 1, &err) != OK || err != 1) return Entry::MISSING;
    char *cup = tigetstr("cup");
    bool places = cup && cup != reinterpret_cast<char *>(-1);
    del_curterm(cur_term);
    return places ? Entry::DRAWS : Entry::NO_CURSOR;
}

} // namespace

TermType term_type(const char *term) {
    TermType t;
    std::string shown = term && *term ? std::string("TERM=") + term : message(Msg::TERM_UNSET).text;
    if (term && *term) {
        Entry e = look_up(term);
        if (e == Entry::DRAWS) return {true, term, ""};
        if (e == Entry::NO_CURSOR) {
            t.why = msg(Msg::TERM_NO_CURSOR, shown);
            return t;
        }
    }
    for (const char *plain : PLAIN)
        if (look_up(plain) == Entry::DRAWS) return {true, plain, ""};
    t.why = msg(Msg::TERM_NO_DESCRIPTION, shown);
    return t;
}
