// The picture in chafa's symbols: each changed band of cell rows is scaled to
// chafa's 8 x 8 pixels a cell and rendered on a canvas of its own, and only
// the cells whose symbol or colours differ from what the terminal shows are
// sent, as the text screen sends its cells.
#include <chafa.h>
#include <cstdio>
#include <cstring>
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
    void gather(CellRect cells);
    const uint8_t *cell_at(CellRect cells, int i) const;
    void colour(std::string &out, bool fore, int32_t c) const;
    void put(std::string &out, Pen &pen, int col, int row, const Cell &c) const;
    ColourDepth depth_;
    ChafaSymbolMap *symbols_;
    std::vector<Cell> shown_;
    std::vector<uint8_t> pixels_;
    // The rectangle's cells as chafa is given them: each different cell once,
    // ucols_ to a row (pixels_ itself where none repeats), and where each of
    // the rectangle's cells is among them.
    std::vector<uint8_t> unique_;
    const uint8_t *given_ = nullptr;
    std::vector<int> where_, firsts_, table_;
    int ucols_ = 0, urows_ = 0;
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

const uint8_t *SymbolsPicture::cell_at(CellRect cells, int i) const {
    const PictureLayout &l = layout_;
    size_t row_bytes = size_t(cells.cols) * size_t(l.cell_w) * 4;
    return pixels_.data() + size_t(i / cells.cols) * size_t(l.cell_h) * row_bytes +
           size_t(i % cells.cols) * size_t(l.cell_w) * 4;
}

// A cell is rendered from its own pixels alone, so a cell like one before it
// takes that one's symbol and colours: at 80 x 25 a scene's 1,536 cells are
// 854 different ones (the table's flat colours), and chafa, the slowest part
// of this display's start, sees each once.
void SymbolsPicture::gather(CellRect cells) {
    const PictureLayout &l = layout_;
    const size_t line = size_t(l.cell_w) * 4;
    const size_t row_bytes = size_t(cells.cols) * line;
    const int n = cells.cols * cells.rows;
    auto same = [&](const uint8_t *a, const uint8_t *b) {
        for (int py = 0; py < l.cell_h; py++)
            if (memcmp(a + size_t(py) * row_bytes, b + size_t(py) * row_bytes, line) != 0)
                return false;
        return true;
    };
    // Open addressing over the cells' hashes, at most half full.
    size_t size = 1;
    while (size < size_t(n) * 2) size <<= 1;
    table_.assign(size, -1);
    firsts_.clear();
    where_.resize(size_t(n));
    for (int i = 0; i < n; i++) {
        const uint8_t *cell = cell_at(cells, i);
        uint64_t h = 0;
        for (int py = 0; py < l.cell_h; py++)
            for (size_t k = 0; k + 8 <= line; k += 8) {
                uint64_t w;
                memcpy(&w, cell + size_t(py) * row_bytes + k, 8);
                h = (h ^ w) * 0x9E3779B97F4A7C15ull;
            }
        size_t slot = (h ^ (h >> 29)) & (size - 1);
        while (table_[slot] >= 0 && !same(cell, cell_at(cells, firsts_[size_t(table_[slot])])))
            slot = (slot + 1) & (size - 1);
        if (table_[slot] < 0) {
            table_[slot] = int(firsts_.size());
            firsts_.push_back(i);
        }
        where_[size_t(i)] = table_[slot];
    }
    const int u = int(firsts_.size());
    if (u == n) { // each cell where it lies
        ucols_ = cells.cols, urows_ = cells.rows, given_ = pixels_.data();
        return;
    }
    ucols_ = u < cells.cols ? u : cells.cols;
    urows_ = (u + ucols_ - 1) / ucols_;
    const size_t urow_bytes = size_t(ucols_) * line;
    // The last row's cells past the last different one stay transparent.
    unique_.assign(urow_bytes * size_t(urows_) * size_t(l.cell_h), 0);
    for (int i = 0; i < u; i++) {
        const uint8_t *from = cell_at(cells, firsts_[size_t(i)]);
        uint8_t *top = unique_.data() + size_t(i / ucols_) * size_t(l.cell_h) * urow_bytes +
                       size_t(i % ucols_) * line;
        for (int py = 0; py < l.cell_h; py++)
            memcpy(top + size_t(py) * urow_bytes, from + size_t(py) * row_bytes, line);
    }
    given_ = unique_.data();
}

ChafaCanvas *SymbolsPicture::render(const VideoSnapshot &video, CellRect cells) {
    const PictureLayout &l = layout_;
    PictureRect r{cells.col * l.cell_w, cells.row * l.cell_h, cells.cols * l.cell_w,
                  cells.rows * l.cell_h};
    pixels_.resize(size_t(r.w) * size_t(r.n) * 4);
    frame_rgba(video, l.width, l.height, r, pixels_.data());
    gather(cells);
    ChafaCanvasConfig *config = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(config, ucols_, urows_);
    chafa_canvas_config_set_canvas_mode(config, canvas_mode(depth_));
    chafa_canvas_config_set_symbol_map(config, symbols_);
    chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
    chafa_canvas_config_set_color_extractor(config, CHAFA_COLOR_EXTRACTOR_MEDIAN);
    // Each cell from its own pixels alone, so that a rectangle renders as it
    // would within the whole picture.
    chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
    ChafaCanvas *canvas = chafa_canvas_new(config);
    chafa_canvas_config_unref(config);
    chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, given_, ucols_ * l.cell_w,
                                 urows_ * l.cell_h, ucols_ * l.cell_w * 4);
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
            int i = where_[size_t(y) * size_t(cells.cols) + size_t(x)];
            int ux = i % ucols_, uy = i / ucols_;
            if (depth_ == ColourDepth::DIRECT)
                chafa_canvas_get_colors_at(canvas, ux, uy, &fg, &bg);
            else
                chafa_canvas_get_raw_colors_at(canvas, ux, uy, &fg, &bg);
            Cell c = seen(chafa_canvas_get_char_at(canvas, ux, uy), fg, bg);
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
