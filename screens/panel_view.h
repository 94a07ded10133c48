// What a terminal screen keeps of the panel between looks: the cells it was
// last given and those it drew, so that only changed cells are written. On
// the front-end thread.
#pragma once

#include <cstdint>

#include "panel.h"
#include "panel_place.h"

// The system's screens as the placement sees them: the text page stands as it
// is; the picture scales into what is left, above the note on the last row.
constexpr ScreenNeeds PAGE_NEEDS = {80, 25, false}, PICTURE_NEEDS = {80, 24, true};
// The terminal's rows that the picture leaves to its note; the page's note
// takes a row only below everything.
constexpr int PAGE_NOTE_ROWS = 0, PICTURE_NOTE_ROWS = 1;

class PanelView {
  public:
    // Where the panel goes in a terminal of this size; hidden while F9 hides it.
    PanelPlace place(int cols, int rows, ScreenNeeds needs) const;
    // Takes the panel's content at the instant of the records written up to
    // `upto`; true when some cell differs from what was drawn, or nothing is
    // drawn yet.
    bool update(uint64_t upto);
    const PanelText &now() const { return now_; }
    // Null when nothing of it is on the terminal.
    const PanelText *drawn() const { return drawn_ ? &shown_ : nullptr; }
    void mark_drawn();
    void forget() { drawn_ = false; } // the terminal was cleared

  private:
    PanelText now_, shown_;
    uint64_t version_ = 0;
    bool drawn_ = false;
};
