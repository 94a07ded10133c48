// Reading the philosophers' states from a picture in cells, as a person
// does: by the colour of each one's mark (grey cloud, green sign, red
// napkin) where that mark lies.
#pragma once

#include <functional>

#include "scenes.h"
#include "term_model.h"

// The colours a cell shows: its background for a blank, its foreground for
// a full block, both for any other symbol.
struct Shown {
    Rgb a, b;
};
using CellAt = std::function<Shown(int col, int row)>;

// The state philosopher `phil` is seen in, in a picture of cols x rows cells
// that shows the whole frame; -1 when no state's colour shows at its mark,
// or more than one does.
int read_state(const Scenes &scenes, int phil, int cols, int rows, const CellAt &cell);

inline Shown shown(const ModelCell &c) {
    if (c.glyph == U' ') return {c.bg, c.bg};
    if (c.glyph == U'\u2588') return {c.fg, c.fg};
    return {c.fg, c.bg};
}
