// The picture over the kitty protocol: one image for each cell row, under an
// id of its own, so that sending a row again replaces that row's image and
// nothing piles up in the terminal. The rows go compressed (zlib), which a
// scene of few colours shrinks to a small part of its pixels; chafa's own
// kitty output carries neither ids nor compression.
#include <algorithm>
#include <cstdio>
#include <vector>
#include <zlib.h>

#include "pictures.h"
#include "scale.h"

namespace {

constexpr uint32_t FIRST_ID = 0x54560001; // ids of rows 0, 1, ...; any unlikely range serves
constexpr size_t CHUNK = 4096;            // the protocol's largest piece of payload

std::string base64(const uint8_t *p, size_t n) {
    static const char A[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((n + 2) / 3 * 4);
    for (size_t i = 0; i < n; i += 3) {
        uint32_t v = uint32_t(p[i]) << 16;
        if (i + 1 < n) v |= uint32_t(p[i + 1]) << 8;
        if (i + 2 < n) v |= p[i + 2];
        out += A[v >> 18];
        out += A[(v >> 12) & 63];
        out += i + 1 < n ? A[(v >> 6) & 63] : '=';
        out += i + 2 < n ? A[v & 63] : '=';
    }
    return out;
}

class KittyPicture : public TermPicture {
  public:
    explicit KittyPicture(const PictureLayout &l) : TermPicture(l) {}
    // Every image this program placed goes, data and all.
    std::string leave() const override { return "\x1b_Ga=d,d=A,q=2\x1b\\"; }

  protected:
    void draw_cells(const VideoSnapshot &video, CellRect cells, bool all,
                    std::string &out) override;

  private:
    void send_row(int row, std::string &out);
    std::vector<uint8_t> pixels_, packed_;
};

// Preconditions: pixels_ holds the row's w x cell_h pixels.
void KittyPicture::send_row(int row, std::string &out) {
    uLongf size = compressBound(uLong(pixels_.size()));
    packed_.resize(size);
    if (compress2(packed_.data(), &size, pixels_.data(), uLong(pixels_.size()), 6) != Z_OK) return;
    std::string data = base64(packed_.data(), size);
    char head[160];
    // Quiet (q=2): a reply would arrive among the keys. The cursor stays (C=1).
    snprintf(head, sizeof head, "\x1b[%d;1H\x1b_Ga=T,i=%u,q=2,C=1,f=32,o=z,s=%d,v=%d,", row + 1,
             unsigned(FIRST_ID + uint32_t(row)), layout_.width, layout_.cell_h);
    out += head;
    // Pixel for pixel where the cells' size is known; scaled to the row's
    // cells where it was only assumed.
    if (!layout_.measured) out += "c=" + std::to_string(layout_.cols) + ",r=1,";
    for (size_t at = 0; at < data.size() || at == 0; at += CHUNK) {
        if (at) out += "\x1b_G";
        out += at + CHUNK < data.size() ? "m=1;" : "m=0;";
        out.append(data, at, CHUNK);
        out += "\x1b\\";
    }
}

// Whole rows, each a whole cell high, the last one padded with transparent
// pixels.
void KittyPicture::draw_cells(const VideoSnapshot &video, CellRect cells, bool, std::string &out) {
    int w = layout_.width, h = layout_.cell_h;
    pixels_.resize(size_t(w) * size_t(h) * 4);
    for (int row = cells.row; row < cells.row + cells.rows; row++) {
        frame_rgba(video, w, layout_.height, {0, row * h, w, h}, pixels_.data());
        send_row(row, out);
    }
}

} // namespace

std::unique_ptr<TermPicture> make_kitty_picture(const PictureLayout &layout) {
    return std::unique_ptr<TermPicture>(new KittyPicture(layout));
}
