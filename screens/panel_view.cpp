#include "panel_view.h"

PanelPlace PanelView::place(int cols, int rows, ScreenNeeds needs) const {
    if (panel_shown()) return panel_place(cols, rows, needs);
    PanelPlace p;
    p.screen_cols = cols;
    p.screen_rows = rows;
    return p;
}

// A cleared terminal asks for a fill, whatever the source last gave.
bool PanelView::update(uint64_t upto) {
    if (!drawn_) version_ = 0;
    panel_fill(now_, &version_, upto);
    return !drawn_ || now_ != shown_;
}

void PanelView::mark_drawn() {
    shown_ = now_;
    drawn_ = true;
}
