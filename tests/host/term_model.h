// A terminal as far as the picture screen uses one, for tests: the cursor,
// cells with their symbol and colours, sixel images painted into a pixel
// canvas, kitty images kept by id. Bytes it does not know make it fail a
// check rather than pass them by.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb &o) const { return r == o.r && g == o.g && b == o.b; }
};
double distance(Rgb a, Rgb b);
// The colours of xterm's 256-colour palette and of the 16 ANSI colours.
Rgb xterm256(int n);

struct ModelCell {
    char32_t glyph = U' ';
    Rgb fg{255, 255, 255}, bg{0, 0, 0};
};

struct KittyImage {
    int col = 0, row = 0;                 // where it was placed
    int w = 0, h = 0, cols = 0, rows = 0; // cols, rows: 0 when not scaled
    std::string keys;                     // the control keys of its first chunk
    std::vector<uint8_t> rgba;            // w x h
};

class TermModel {
  public:
    TermModel(int cols, int rows, int cell_w, int cell_h);
    void feed(const std::string &bytes);
    const ModelCell &cell(int col, int row) const { return cells_[size_t(row * cols_ + col)]; }
    // The sixel canvas: -1 where no sixel painted, else 0xRRGGBB.
    int32_t pixel(int x, int y) const { return pixels_[size_t(y * cols_ * cw_ + x)]; }
    const std::map<uint32_t, KittyImage> &kitty() const { return kitty_; }
    int kitty_dropped = 0; // images whose data could not be read, which a terminal drops
    // What went wrong while reading, empty if nothing.
    const std::string &error() const { return error_; }
    // Which SGR colour forms were seen: "2" (24-bit), "5" (256), "16".
    const std::map<std::string, int> &colour_forms() const { return forms_; }
    // Cells written since the last clear_touched, and where sixel images began.
    std::vector<std::pair<int, int>> touched, images;
    void clear_touched() { touched.clear(), images.clear(); }

  private:
    size_t csi(const std::string &s, size_t i);
    size_t dcs(const std::string &s, size_t i);
    size_t apc(const std::string &s, size_t i);
    void sgr(const std::vector<int> &p);
    void put(char32_t g);
    void fail(const std::string &why) {
        if (error_.empty()) error_ = why;
    }
    int cols_, rows_, cw_, ch_;
    int col_ = 0, row_ = 0;
    Rgb fg_{255, 255, 255}, bg_{0, 0, 0};
    std::vector<ModelCell> cells_;
    std::vector<int32_t> pixels_;
    std::map<uint32_t, KittyImage> kitty_;
    std::string kitty_keys_, kitty_data_; // an image whose chunks are still coming
    std::map<std::string, int> forms_;
    std::string error_;
};
