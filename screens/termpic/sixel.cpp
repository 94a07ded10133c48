// The picture in sixels: each changed rectangle of cells is sent as one
// image placed at its first cell, drawn over what was there, at exactly the
// picture's pixels.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "pictures.h"
#include "scale.h"
#include "sixel_encode.h"

namespace {

constexpr int BAND = 6; // a sixel is six pixels high

class SixelPicture : public TermPicture {
  public:
    explicit SixelPicture(const PictureLayout &l) : TermPicture(l) {}
    // An image stays where it was drawn until cells are erased over it.
    std::string leave() const override { return "\x1b[2J"; }

  protected:
    void draw_cells(const VideoSnapshot &video, CellRect cells, bool all,
                    std::string &out) override;

  private:
    SixelEncoder encoder_;
    std::vector<int16_t> pixels_;
};

// The image's last sixel may reach below its last cell row: there it draws
// the rows that are already shown, and past the picture it is transparent.
void SixelPicture::draw_cells(const VideoSnapshot &video, CellRect cells, bool, std::string &out) {
    const PictureLayout &l = layout_;
    PictureRect r{cells.col * l.cell_w, cells.row * l.cell_h, 0, 0};
    r.w = std::min(l.width, (cells.col + cells.cols) * l.cell_w) - r.left;
    r.n = std::min(l.height, (cells.row + cells.rows) * l.cell_h) - r.top;
    if (r.w <= 0 || r.n <= 0) return;
    r.n += (BAND - r.n % BAND) % BAND;
    pixels_.resize(size_t(r.w) * size_t(r.n));
    frame_indices(video, l.width, l.height, r, pixels_.data());
    char pos[32];
    snprintf(pos, sizeof pos, "\x1b[%d;%dH", cells.row + 1, cells.col + 1);
    out += pos;
    out += encoder_.encode(pixels_.data(), r.w, r.n, video.dac);
}

} // namespace

std::unique_ptr<TermPicture> make_sixel_picture(const PictureLayout &layout) {
    return std::unique_ptr<TermPicture>(new SixelPicture(layout));
}
