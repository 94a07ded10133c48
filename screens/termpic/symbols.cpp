// The picture in chafa's symbols: each changed band of cell rows is scaled to
// chafa's 8 x 8 pixels a cell and rendered on a canvas of its own, and only
// the cells whose symbol or colours differ from what the terminal shows are
// sent, as the text screen sends its cells.
#include <chafa.h>
#include <cstdio>
#include <vector>

#include "pictures.h"
#include "scale.h"
#include "utf8.h"

namespace {

constexpr char32_t FULL_BLOCK = 0x2588;
constexpr int32_t UNSEEN = -1; // a colour the cell's symbol does not show

struct Cell {
    uint32_t glyph = 0; // 0: not drawn yet
    int32_t fg = 0, bg = 0;
    bool operator!=(const Cell &o) const { return glyph != o.glyph || fg != o.fg || bg != o.bg; }
};

// chafa gives a blank a foreground and a full block a background that
// nothing shows, and not always the same: they are neither compared nor sent.
Cell seen(char32_t glyph, int32_t fg, int32_t bg) {
    Cell c{glyph, fg < 0 ? 0 : fg, bg < 0 ? 0 : bg}; // transparent: no pixel here is
    if (glyph == U' ') c.fg = UNSEEN;
    if (glyph == FULL_BLOCK) c.bg = UNSEEN;
    return c;
}

// Where the terminal's cursor and colours stand while a drawing is written.
struct Pen {
    int col = -1, row = -1;
    int32_t fg = -1, bg = -1; // -1: not known
};

ChafaCanvasMode canvas_mode(ColourDepth depth) {
    switch (depth) {
    case ColourDepth::DIRECT:
        return CHAFA_CANVAS_MODE_TRUECOLOR;
    case ColourDepth::INDEXED_240:
        // The 16 system colours are the user's to change, so they are not used.
        return CHAFA_CANVAS_MODE_INDEXED_240;
    case ColourDepth::INDEXED_16:
        break;
    }
    return CHAFA_CANVAS_MODE_INDEXED_16;
}

class SymbolsPicture : public TermPicture {
  public:
    SymbolsPicture(ColourDepth depth, const PictureLayout &l);
    ~SymbolsPicture() override;
    std::string leave() const override { return ""; }

  protected:
    void draw_cells(const VideoSnapshot &video, CellRect cells, bool all,
                    std::string &out) override;

  private:
    ChafaCanvas *render(const VideoSnapshot &video, CellRect cells);
    void colour(std::string &out, bool fore, int32_t c) const;
    void put(std::string &out, Pen &pen, int col, int row, const Cell &c) const;
    ColourDepth depth_;
    ChafaSymbolMap *symbols_;
    std::vector<Cell> shown_;
    std::vector<uint8_t> pixels_;
};

SymbolsPicture::SymbolsPicture(ColourDepth depth, const PictureLayout &l)
    : TermPicture(l), depth_(depth), symbols_(chafa_symbol_map_new()),
      shown_(size_t(l.cols) * size_t(l.rows)) {
    // Block elements are in every terminal font, one cell wide.
    chafa_symbol_map_add_by_tags(symbols_,
                                 ChafaSymbolTags(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE));
    chafa_symbol_map_remove_by_tags(symbols_,
                                    ChafaSymbolTags(CHAFA_SYMBOL_TAG_WIDE | CHAFA_SYMBOL_TAG_BAD));
}

SymbolsPicture::~SymbolsPicture() { chafa_symbol_map_unref(symbols_); }

ChafaCanvas *SymbolsPicture::render(const VideoSnapshot &video, CellRect cells) {
    const PictureLayout &l = layout_;
    PictureRect r{cells.col * l.cell_w, cells.row * l.cell_h, cells.cols * l.cell_w,
                  cells.rows * l.cell_h};
    pixels_.resize(size_t(r.w) * size_t(r.n) * 4);
    frame_rgba(video, l.width, l.height, r, pixels_.data());
    ChafaCanvasConfig *config = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(config, cells.cols, cells.rows);
    chafa_canvas_config_set_canvas_mode(config, canvas_mode(depth_));
    chafa_canvas_config_set_symbol_map(config, symbols_);
    chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
    chafa_canvas_config_set_color_extractor(config, CHAFA_COLOR_EXTRACTOR_MEDIAN);
    // Each cell from its own pixels alone, so that a rectangle renders as it
    // would within the whole picture.
    chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
    ChafaCanvas *canvas = chafa_canvas_new(config);
    chafa_canvas_config_unref(config);
    chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, pixels_.data(), r.w, r.n,
                                 r.w * 4);
    return canvas;
}

void SymbolsPicture::colour(std::string &out, bool fore, int32_t c) const {
    char buf[32];
    if (depth_ == ColourDepth::DIRECT)
        snprintf(buf, sizeof buf, "%d;2;%d;%d;%d", fore ? 38 : 48, (c >> 16) & 255, (c >> 8) & 255,
                 c & 255);
    else if (depth_ == ColourDepth::INDEXED_240)
        snprintf(buf, sizeof buf, "%d;5;%d", fore ? 38 : 48, c & 255);
    else
        snprintf(buf, sizeof buf, "%d", (c & 8 ? (fore ? 90 : 100) : (fore ? 30 : 40)) + (c & 7));
    out += buf;
}

void SymbolsPicture::put(std::string &out, Pen &pen, int col, int row, const Cell &c) const {
    if (pen.col != col || pen.row != row) {
        char pos[32];
        snprintf(pos, sizeof pos, "\x1b[%d;%dH", row + 1, col + 1);
        out += pos;
    }
    bool fg = c.fg != UNSEEN && c.fg != pen.fg, bg = c.bg != UNSEEN && c.bg != pen.bg;
    if (fg || bg) {
        out += "\x1b[";
        if (fg) colour(out, true, c.fg);
        if (fg && bg) out += ';';
        if (bg) colour(out, false, c.bg);
        out += 'm';
    }
    char bytes[4];
    out.append(bytes, size_t(utf8_encode(c.glyph, bytes)));
    pen.col = col + 1;
    pen.row = row;
    if (fg) pen.fg = c.fg;
    if (bg) pen.bg = c.bg;
}

void SymbolsPicture::draw_cells(const VideoSnapshot &video, CellRect cells, bool all,
                                std::string &out) {
    ChafaCanvas *canvas = render(video, cells);
    Pen pen;
    for (int y = 0; y < cells.rows; y++)
        for (int x = 0; x < cells.cols; x++) {
            int32_t fg, bg;
            if (depth_ == ColourDepth::DIRECT)
                chafa_canvas_get_colors_at(canvas, x, y, &fg, &bg);
            else
                chafa_canvas_get_raw_colors_at(canvas, x, y, &fg, &bg);
            Cell c = seen(chafa_canvas_get_char_at(canvas, x, y), fg, bg);
            int col = cells.col + x, row = cells.row + y;
            Cell &shown = shown_[size_t(row) * size_t(layout_.cols) + size_t(col)];
            if (all || c != shown) put(out, pen, col, row, c);
            shown = c;
        }
    chafa_canvas_unref(canvas);
    if (pen.row >= 0) out += "\x1b[0m";
}

} // namespace

std::unique_ptr<TermPicture> make_symbols_picture(ColourDepth depth, const PictureLayout &layout) {
    return std::unique_ptr<TermPicture>(new SymbolsPicture(depth, layout));
}
