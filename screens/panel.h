// The panel beside the system's screen: what a screen is given to draw there.
// Whoever watches the run (observe/) fills it from what the system reported;
// the front end asks for it at each look while it is shown, and draws it
// with the system's own text cells: a code page 437 character and a PC
// attribute each.
#pragma once

#include <cstdint>
#include <string>

constexpr int PANEL_COLS = 36, PANEL_ROWS = 25;

struct PanelText {
    uint8_t cells[PANEL_ROWS * PANEL_COLS * 2]; // as the text page: character, attribute

    PanelText() { clear(); }
    void clear(); // blank, grey on black
    // UTF-8 text from (row, col) in attr, cut at the right edge; characters
    // that code page 437 lacks show as '?'. Returns the column after it.
    int put(int row, int col, const std::string &utf8, uint8_t attr);
    uint8_t ch(int row, int col) const { return cells[(row * PANEL_COLS + col) * 2]; }
    uint8_t attr(int row, int col) const { return cells[(row * PANEL_COLS + col) * 2 + 1]; }
    // A row as UTF-8, without its trailing blanks.
    std::string row_text(int row) const;
    bool operator==(const PanelText &o) const;
    bool operator!=(const PanelText &o) const { return !(*this == o); }
};

// Fills out with the kernel as the records written up to `upto` tell it
// (VideoSnapshot::records: the screen beside it shows the same instant),
// when something changed since *version, which it then moves on; false,
// out untouched, when nothing did. *whole, where asked, says whether the
// panel is of exactly that instant and the system was then between two of
// its changes, so that its screen shows all it has changed.
using PanelSource = bool (*)(PanelText &out, uint64_t *version, uint64_t upto, bool *whole);
// While held, the source takes no record beyond those it has: the front end
// holds it from before it reads video memory until it has drawn the panel.
using PanelHold = void (*)(bool held);

// Set once, before the front end looks. Without a source the panel shows
// that nothing reports to it.
void panel_set_source(PanelSource source, PanelHold hold);
bool panel_fill(PanelText &out, uint64_t *version, uint64_t upto, bool *whole = nullptr);
void panel_hold(bool held);

// Whether this run's screen may show the panel: told by the front end at
// power-on, before the watcher starts, which records only then.
void panel_set_possible(bool possible);
bool panel_possible();

// Shown or hidden (F9), from any thread.
void panel_show(bool shown);
bool panel_shown();
