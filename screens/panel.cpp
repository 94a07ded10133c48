/*
 * Holds a grid of character and attribute pairs, and passes fill and hold requests on to the
 * registered callbacks. Those callbacks and the two flags are atomics, so threads share them
 * without a lock. With no source set, a fill writes a fixed message and then reports no change.
 */
#include "panel.h"
#include "messages.h"

#include <atomic>
#include <cstring>

#include "cp437.h"
#include "utf8.h"

namespace {
std::atomic<PanelSource> source{nullptr};
std::atomic<PanelHold> holder{nullptr};
std::atomic<bool> possible{false}, shown{true};
constexpr uint8_t BLANK_ATTR = 0x07;
} // namespace

void PanelText::clear() {
    for (int i = 0; i < PANEL_ROWS * PANEL_COLS; i++) {
        cells[i * 2] = ' ';
        cells[i * 2 + 1] = BLANK_ATTR;
    }
}

int PanelText::put(int row, int col, const std::string &utf8, uint8_t attr) {
    if (row < 0 || row >= PANEL_ROWS) return col;
    const uint8_t *p = reinterpret_cast<const uint8_t *>(utf8.data()), *end = p + utf8.size();
    while (p < end && col < PANEL_COLS) {
        char32_t cp;
        uint8_t code;
        // A broken sequence shows as one '?'; the byte that broke it is read again.
        if (!utf8_next(p, end, &cp) || !cp437_code(cp, &code)) code = '?';
        // Columns left of the edge are counted but not written: text put at column -2 shows from
        // its third character.
        if (col >= 0) {
            cells[(row * PANEL_COLS + col) * 2] = code;
            cells[(row * PANEL_COLS + col) * 2 + 1] = attr;
        }
        col++;
    }
    return col;
}

std::string PanelText::row_text(int row) const {
    std::string s;
    // Bytes, not columns, up to the last cell that is not a space: a glyph can take several bytes
    // in UTF-8.
    size_t kept = 0;
    for (int col = 0; col < PANEL_COLS; col++) {
        char buf[4];
        s.append(buf, size_t(utf8_encode(cp437_glyph(ch(row, col)), buf)));
        if (ch(row, col) != ' ') kept = s.size();
    }
    s.resize(kept);
    return s;
}

bool PanelText::operator==(const PanelText &o) const {
    return memcmp(cells, o.cells, sizeof cells) == 0;
}

void panel_set_source(PanelSource s, PanelHold h) {
    // Stored before the source, so a thread that sees the new source finds its hold too.
    holder = h;
    source = s;
}

bool panel_fill(PanelText &out, uint64_t *version, uint64_t upto, bool *whole) {
    PanelSource s = source.load();
    if (s) return s(out, version, upto, whole);
    if (whole) *whole = true;
    // Version 1 means the message was already given; a caller that goes back to 0 gets it again.
    if (*version == 1) return false;
    *version = 1;
    out.clear();
    out.put(0, 0, message(Msg::PANEL_NOTHING).text, BLANK_ATTR);
    return true;
}

void panel_hold(bool held) {
    PanelHold h = holder.load();
    if (h) h(held);
}

void panel_set_possible(bool p) { possible = p; }
bool panel_possible() { return possible.load(); }

void panel_show(bool s) { shown = s; }
bool panel_shown() { return shown.load(); }
