/*
 * Reads text back out of an image by matching pixels against a font. cells_read walks a grid of
 * character cells, read_cell finds the glyph in each, and the results are joined into one UTF-8
 * string per row. panel_read is the same walk started at TEXT_W.
 */
#include "panel_read.h"

#include "cp437.h"
#include "utf8.h"

#include <set>

namespace {

uint32_t pixel(const Decoded &d, int x, int y) {
    const uint8_t *p = &d.pixels[(size_t(y) * size_t(d.width) + size_t(x)) * 3];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

// The glyph's rows with `fg` taken as the ink.
void pattern(const Decoded &d, int x0, int y0, uint32_t fg, uint8_t rows[FONT_H]) {
    for (int y = 0; y < FONT_H; y++) {
        rows[y] = 0;
        for (int x = 0; x < FONT_W; x++)
            if (pixel(d, x0 + x, y0 + y) == fg) rows[y] |= uint8_t(0x80 >> x);
    }
}

// Printable ASCII first, where a font draws two codes alike.
int matching(const Font &font, const uint8_t rows[FONT_H]) {
    // The first pass tries codes 32 to 126, the second all the others.
    for (int pass = 0; pass < 2; pass++)
        for (int code = 0; code < 256; code++) {
            bool ascii = code >= 32 && code < 127;
            if (ascii != (pass == 0)) continue;
            bool same = true;
            for (int y = 0; y < FONT_H && same; y++) same = font.glyph[code][y] == rows[y];
            if (same) return code;
        }
    return -1;
}

char32_t read_cell(const Decoded &d, const Font &font, int x0, int y0) {
    std::set<uint32_t> colours;
    for (int y = 0; y < FONT_H; y++)
        for (int x = 0; x < FONT_W; x++) colours.insert(pixel(d, x0 + x, y0 + y));
    // One colour leaves no shape to match, so a solid block also reads as a space.
    if (colours.size() == 1) return U' ';
    if (colours.size() > 2) return U'\uFFFD';
    // Nothing tells which of the two colours is the ink, so each is tried in turn.
    for (uint32_t fg : colours) {
        uint8_t rows[FONT_H];
        pattern(d, x0, y0, fg, rows);
        int code = matching(font, rows);
        if (code >= 0) return cp437_glyph(uint8_t(code));
    }
    return U'\uFFFD';
}

} // namespace

std::vector<std::string> cells_read(const Decoded &d, const Font &font, int x0, int cols,
                                    int rows) {
    std::vector<std::string> out;
    // The pixel arithmetic needs three bytes per pixel and a grid inside the image; otherwise no
    // rows are returned.
    if (d.mode != "RGB" || d.width < x0 + cols * FONT_W || d.height < rows * FONT_H) return out;
    for (int r = 0; r < rows; r++) {
        std::string line;
        size_t kept = 0;
        for (int c = 0; c < cols; c++) {
            char32_t g = read_cell(d, font, x0 + c * FONT_W, r * FONT_H);
            char buf[4];
            line.append(buf, size_t(utf8_encode(g, buf)));
            // Remembers the length up to the last non-blank glyph, so inner spaces stay and
            // trailing ones are cut.
            if (g != U' ') kept = line.size();
        }
        line.resize(kept);
        out.push_back(line);
    }
    return out;
}

std::vector<std::string> panel_read(const Decoded &d, const Font &font) {
    return cells_read(d, font, TEXT_W, PANEL_COLS, PANEL_ROWS);
}
