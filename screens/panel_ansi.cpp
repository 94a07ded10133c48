#include "panel_ansi.h"

#include "cp437.h"
#include "utf8.h"

int ansi_colour(int pc) {
    static const int MAP[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return MAP[pc & 7] + (pc & 8);
}

namespace {

// Blink (bit 7) is not shown, as on the text screen.
std::string sgr(uint8_t attr) {
    int fg = ansi_colour(attr & 15), bg = ansi_colour((attr >> 4) & 7);
    return "\x1b[0;" + std::to_string(fg < 8 ? 30 + fg : 90 + fg - 8) + ";" +
           std::to_string(40 + bg) + "m";
}

bool differs(const PanelText &now, const PanelText *shown, int r, int c) {
    return !shown || now.ch(r, c) != shown->ch(r, c) || now.attr(r, c) != shown->attr(r, c);
}

} // namespace

// A run of changed cells costs one cursor move; a colour is sent only when
// it changes.
std::string panel_ansi(const PanelText &now, const PanelText *shown, int row, int col) {
    std::string out;
    int colour = -1;
    for (int r = 0; r < PANEL_ROWS; r++) {
        bool placed = false;
        for (int c = 0; c < PANEL_COLS; c++) {
            if (!differs(now, shown, r, c)) {
                placed = false;
                continue;
            }
            if (!placed)
                out +=
                    "\x1b[" + std::to_string(row + r + 1) + ";" + std::to_string(col + c + 1) + "H";
            placed = true;
            if (now.attr(r, c) != colour) out += sgr(uint8_t(colour = now.attr(r, c)));
            char buf[4];
            out.append(buf, size_t(utf8_encode(cp437_glyph(now.ch(r, c)), buf)));
        }
    }
    if (!out.empty()) out += "\x1b[0m";
    return out;
}
