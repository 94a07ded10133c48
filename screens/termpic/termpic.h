// Mode 13h in a terminal through libchafa: real pixels over sixel or the
// kitty protocol where the terminal offers them, chafa's symbols otherwise.
// Everything here turns a snapshot into bytes for the terminal; writing them,
// and holding the terminal, is the screen's business.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "snapshot.h"

// TOVRA_TERM_PICTURE: how the picture is drawn, or AUTO to go by the terminal.
enum class PictureSetting { AUTO, SIXEL, KITTY, SYMBOLS };
// Null or empty is AUTO; an unknown value is AUTO with *unknown set.
PictureSetting picture_setting(const char *value, bool *unknown);

enum class PictureKind { SYMBOLS, SIXEL, KITTY };
enum class ColourDepth { DIRECT, INDEXED_240, INDEXED_16 };

// What the terminal offers, as chafa's terminal database reads it from the
// environment (TERM, COLORTERM, the variables each terminal sets).
struct TermCaps {
    bool sixel = false, kitty = false;
    ColourDepth depth = ColourDepth::INDEXED_240;
};
TermCaps term_caps(char **envp);

// A picture sequence only where the terminal is known to take it, or the
// setting asks for it; kitty before sixel where both are offered.
PictureKind picture_kind(PictureSetting setting, const TermCaps &caps);

// Where the picture goes: the top left `cols` x `rows` cells, `width` x
// `height` pixels at 4:3. Symbols count chafa's 8 x 8 pixels a cell; sixel
// and kitty count the terminal's own, which the cell size gives.
struct PictureLayout {
    int cols = 1, rows = 1;
    int width = 8, height = 6;
    int cell_w = 8, cell_h = 8; // pixels of one cell, as the layout counts them
    bool measured = false;      // the terminal reported its cells' pixels
};
// A cell's size in pixels as the terminal reports it; 0 when it does not.
struct CellPixels {
    int w = 0, h = 0;
};
// The largest picture at 4:3 inside cols x rows cells, at least one cell. A
// pixel picture is a whole number of sixel bands (6 rows) high.
PictureLayout picture_layout(PictureKind kind, int cols, int rows, CellPixels cell);

// Cells of the picture: columns [col, col + cols) of rows [row, row + rows).
struct CellRect {
    int col, row, cols, rows;
};

// One picture on the terminal. draw gives the bytes that bring what the
// terminal shows up to the snapshot: only the cells that changed, or
// everything when `all` (a cleared or new terminal). Each call assumes the
// terminal shows what the previous calls sent.
class TermPicture {
  public:
    virtual ~TermPicture() = default;
    std::string draw(const VideoSnapshot &video, bool all);
    // Bytes that take the picture off the terminal (images it keeps apart
    // from the cells), sent before it is given back; may be empty.
    virtual std::string leave() const = 0;
    const PictureLayout &layout() const { return layout_; }

  protected:
    explicit TermPicture(const PictureLayout &l) : layout_(l) {}
    // Appends what draws those cells from the snapshot; `all`: the terminal
    // shows nothing of them yet.
    virtual void draw_cells(const VideoSnapshot &video, CellRect cells, bool all,
                            std::string &out) = 0;
    PictureLayout layout_;

  private:
    struct Span {
        int first, last; // cell columns; none when first > last
    };
    Span changed(const VideoSnapshot &video, int row) const;
    Span row_span(const VideoSnapshot &video, int row, bool every) const;
    VideoSnapshot shown_; // frame, DAC and mask as last drawn
};

std::unique_ptr<TermPicture> make_term_picture(PictureKind kind, ColourDepth depth,
                                               const PictureLayout &layout);
