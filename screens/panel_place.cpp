/*
 * Chooses where the panel goes and words the hint for a terminal too small for it. The hint runs
 * the same placement on the rows left after the note's, so the two agree on whether there is room.
 * The note line then joins that hint to another text, measuring in UTF-8 characters, each taken as
 * one cell.
 */
#include "panel_place.h"
#include "messages.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

PanelPlace panel_place(int term_cols, int term_rows, ScreenNeeds s) {
    PanelPlace p;
    p.screen_cols = term_cols;
    p.screen_rows = term_rows;
    // The 80 x 25 page needs 116 x 25 for this; failing that, 80 x 50 puts the panel below.
    if (term_cols >= s.cols + PANEL_COLS && term_rows >= std::max(s.rows, PANEL_ROWS)) {
        p.where = PanelWhere::BESIDE;
        p.screen_cols = s.scales ? term_cols - PANEL_COLS : s.cols;
        p.col = p.screen_cols;
    } else if (term_rows >= s.rows + PANEL_ROWS && term_cols >= std::max(s.cols, PANEL_COLS)) {
        p.where = PanelWhere::BELOW;
        p.screen_rows = s.scales ? term_rows - PANEL_ROWS : s.rows;
        p.row = p.screen_rows;
    }
    return p;
}

namespace {

// "116 columnas", "26 filas" or "116 x 26": what the terminal lacks.
std::string size_text(int want_cols, int want_rows, int cols, int rows) {
    std::string c = std::to_string(want_cols), r = std::to_string(want_rows);
    // The panel was found hidden, so at least one dimension is short: if not the columns, the
    // rows.
    if (want_cols > cols && want_rows > rows) return msg(Msg::SIZE_COLS_ROWS, c, r);
    if (want_cols > cols) return msg(Msg::SIZE_COLS, c);
    return msg(Msg::SIZE_ROWS, r);
}

} // namespace

std::string panel_hint(ScreenNeeds s, int cols, int rows, int note_rows, bool brief) {
    if (panel_place(cols, rows - note_rows, s).where != PanelWhere::HIDDEN) return "";
    // Each way's least terminal from this one; a way that needs all the
    // other needs and more is not named.
    int beside[2] = {std::max(cols, s.cols + PANEL_COLS),
                     std::max(rows, std::max(s.rows, PANEL_ROWS) + note_rows)};
    int below[2] = {std::max(cols, std::max(s.cols, PANEL_COLS)),
                    std::max(rows, s.rows + PANEL_ROWS + note_rows)};
    // For the 80 x 25 page without note rows, a 120 x 20 terminal names only 25 rows, as going
    // below would take 50. At 100 x 30 it is 116 columns or 50 rows, and both are named.
    std::string ways;
    if (beside[0] <= below[0] && beside[1] <= below[1])
        ways = size_text(beside[0], beside[1], cols, rows);
    else if (below[0] <= beside[0] && below[1] <= beside[1])
        ways = size_text(below[0], below[1], cols, rows);
    else
        ways = msg(Msg::SIZE_OR, size_text(beside[0], beside[1], cols, rows),
                   size_text(below[0], below[1], cols, rows));
    return msg(brief ? Msg::PANEL_HINT_BRIEF : Msg::PANEL_HINT, ways);
}

std::string panel_note(const std::string &first, const std::string &first_brief, ScreenNeeds s,
                       int cols, int rows, int note_rows, int width) {
    std::string full = panel_hint(s, cols, rows, note_rows, false);
    if (full.empty()) return text_cut(first, width);
    std::string brief = panel_hint(s, cols, rows, note_rows, true);
    // In order of preference: the first text with either hint, its brief form with either, then
    // the hint alone. An empty text adds no pair.
    std::vector<std::string> tries;
    for (const std::string *f : {&first, &first_brief})
        for (const std::string *h : {&full, &brief})
            if (!f->empty()) tries.push_back(*f + "  " + *h);
    tries.push_back(full);
    tries.push_back(brief);
    for (const std::string &t : tries)
        if (text_width(t) <= width) return t;
    return text_cut(brief, width);
}

int text_width(const std::string &utf8) {
    int n = 0;
    // Bytes of the form 10xxxxxx continue a character and are not counted: "ñ" is two bytes but
    // one character.
    for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
    return n;
}

std::string text_cut(const std::string &utf8, int width) {
    // Stops at the byte that starts the character after the last one kept, so no sequence is
    // split.
    size_t bytes = 0;
    for (int chars = 0; bytes < utf8.size(); bytes++)
        if ((uint8_t(utf8[bytes]) & 0xC0) != 0x80 && chars++ == width) break;
    return utf8.substr(0, bytes);
}
