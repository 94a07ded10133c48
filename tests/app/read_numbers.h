// Reading the seat numbers, as a person does: the five dark cards in the
// room, each with a white figure 1-5. From a frame's pixels, and from a
// picture in symbol cells, where each glyph covers part of its cell.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "scenes.h"
#include "term_model.h"

struct SeatNumber {
    Box card;       // the card's pixels on the screen
    int number = 0; // what its figure reads, 0 for no digit
};

// The cards in a 320 x 200 frame of palette indices under a 6-bit DAC, in
// the order of their top left corners.
std::vector<SeatNumber> seat_numbers(const uint8_t *frame, const uint8_t *dac);

// A cell as a terminal draws it: a glyph in its foreground on its background.
struct GlyphCell {
    char32_t glyph = U' ';
    Rgb fg, bg;
};
using GlyphAt = std::function<GlyphCell(int col, int row)>;

// The digit a card's box shows in a picture of cols x rows cells that shows
// the whole frame; 0 when no digit's shape is read there, -1 when a cell
// holds a glyph whose shape is not known here.
int read_number_in_cells(const Box &card, int cols, int rows, const GlyphAt &cell);

inline GlyphCell glyph_cell(const ModelCell &c) { return {c.glyph, c.fg, c.bg}; }
