// What every kind of picture shares: which cells changed since the last
// drawing, gathered into a few rectangles, and drawing only those.
#include <algorithm>
#include <chafa.h>
#include <cstring>

#include "pictures.h"
#include "scale.h"

namespace {

// What one more rectangle costs beyond its cells, in cells: chafa's set-up
// of a canvas, an image's header and palette.
constexpr int RECT_COST_CELLS = 24;

// The first and last columns at which two frame rows differ; false if none.
bool row_differs(const uint8_t *a, const uint8_t *b, int *first, int *last) {
    if (memcmp(a, b, FRAME_W) == 0) return false;
    int x = 0, y = FRAME_W - 1;
    while (a[x] == b[x]) x++;
    while (a[y] == b[y]) y--;
    *first = x;
    *last = y;
    return true;
}

} // namespace

// The cell columns of `row` whose frame pixels changed.
TermPicture::Span TermPicture::changed(const VideoSnapshot &video, int row) const {
    const PictureLayout &l = layout_;
    const Span none{l.cols, -1};
    int top = row * l.cell_h, bottom = std::min(l.height, top + l.cell_h) - 1;
    if (bottom < top) return none;
    int x0 = FRAME_W, x1 = -1;
    for (int y = frame_row(top, l.height); y <= frame_row(bottom, l.height); y++) {
        int a, b;
        if (row_differs(video.frame + y * FRAME_W, shown_.frame + y * FRAME_W, &a, &b)) {
            x0 = std::min(x0, a);
            x1 = std::max(x1, b);
        }
    }
    Span s = none;
    for (int c = 0; c < l.cols && x1 >= 0; c++) {
        int left = frame_col(c * l.cell_w, l.width);
        int right = frame_col(std::min(l.width, (c + 1) * l.cell_w) - 1, l.width);
        if (right >= x0 && left <= x1) s = {std::min(s.first, c), c};
    }
    return s;
}

TermPicture::Span TermPicture::row_span(const VideoSnapshot &video, int row, bool every) const {
    return every ? Span{0, layout_.cols - 1} : changed(video, row);
}

std::string TermPicture::draw(const VideoSnapshot &video, bool all) {
    // A new palette changes every cell, though not every symbol.
    bool every = all || !same_palette(video, shown_);
    std::string out;
    for (int row = 0; row < layout_.rows;) {
        Span u = row_span(video, row, every);
        if (u.first > u.last) {
            row++;
            continue;
        }
        // The next row joins the rectangle where that costs less than a
        // rectangle of its own.
        int end = row + 1;
        for (; end < layout_.rows; end++) {
            Span n = row_span(video, end, every);
            if (n.first > n.last) break;
            Span m{std::min(u.first, n.first), std::max(u.last, n.last)};
            int joined = (m.last - m.first + 1) * (end - row + 1);
            int apart = (u.last - u.first + 1) * (end - row) + (n.last - n.first + 1);
            if (joined > apart + RECT_COST_CELLS) break;
            u = m;
        }
        draw_cells(video, {u.first, row, u.last - u.first + 1, end - row}, all, out);
        row = end;
    }
    memcpy(shown_.frame, video.frame, FRAME_BYTES);
    memcpy(shown_.dac, video.dac, DAC_BYTES);
    shown_.mask = video.mask;
    return out;
}

std::unique_ptr<TermPicture> make_term_picture(PictureKind kind, ColourDepth depth,
                                               const PictureLayout &layout) {
#if CHAFA_MAJOR_VERSION > 1 || CHAFA_MINOR_VERSION >= 10
    // A rectangle is a few cells: chafa's worker threads would cost more than they give.
    chafa_set_n_threads(1);
#endif
    switch (kind) {
    case PictureKind::SIXEL:
        return make_sixel_picture(layout);
    case PictureKind::KITTY:
        return make_kitty_picture(layout);
    case PictureKind::SYMBOLS:
        break;
    }
    return make_symbols_picture(depth, layout);
}
