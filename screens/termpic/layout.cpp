#include <algorithm>

#include "termpic.h"

namespace {

constexpr int CHAFA_CELL = 8; // chafa reads each symbol cell as 8 x 8 pixels
constexpr int SIXEL_BAND = 6;
// Where the terminal does not say: a cell twice as high as wide, and, for
// pixels, the VT340's 10 x 20.
constexpr CellPixels ASSUMED_SYMBOL{1, 2}, ASSUMED_PIXELS{10, 20};

PictureLayout symbols_layout(int cols, int rows, CellPixels cell) {
    PictureLayout l;
    l.measured = cell.w > 0 && cell.h > 0;
    if (!l.measured) cell = ASSUMED_SYMBOL;
    l.rows = std::max(1, std::min(rows, cols * cell.w * 3 / (4 * cell.h)));
    int wide = (l.rows * cell.h * 4 * 2 + 3 * cell.w) / (3 * cell.w * 2); // rounded
    l.cols = std::max(1, std::min(cols, wide));
    l.width = l.cols * CHAFA_CELL;
    l.height = l.rows * CHAFA_CELL;
    l.cell_w = l.cell_h = CHAFA_CELL;
    return l;
}

PictureLayout pixel_layout(int cols, int rows, CellPixels cell) {
    PictureLayout l;
    l.measured = cell.w > 0 && cell.h > 0;
    if (!l.measured) cell = ASSUMED_PIXELS;
    // A band padded to whole sixels may reach five rows below the picture:
    // still inside its cells, so that no image reaches the row below.
    int h = std::min(rows * cell.h - (SIXEL_BAND - 1), cols * cell.w * 3 / 4);
    h = std::max(SIXEL_BAND, h - h % SIXEL_BAND);
    l.height = h;
    l.width = h * 4 / 3;
    l.cell_w = cell.w;
    l.cell_h = cell.h;
    l.cols = (l.width + cell.w - 1) / cell.w;
    l.rows = (l.height + cell.h - 1) / cell.h;
    return l;
}

} // namespace

PictureLayout picture_layout(PictureKind kind, int cols, int rows, CellPixels cell) {
    cols = std::max(1, cols);
    rows = std::max(1, rows);
    return kind == PictureKind::SYMBOLS ? symbols_layout(cols, rows, cell)
                                        : pixel_layout(cols, rows, cell);
}
