#include "read_numbers.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

namespace {

// The card's and the figure's colours as the DAC holds them.
constexpr uint8_t CARD_DAC[3] = {5, 6, 11}, FIGURE_DAC[3] = {63, 63, 58};

// The five figures, 3 x 5 cells each, as they are drawn.
const char *const DIGITS[5][5] = {
    {".#.", "##.", ".#.", ".#.", "###"}, {"###", "..#", "###", "#..", "###"},
    {"###", "..#", ".##", "..#", "###"}, {"#.#", "#.#", "###", "..#", "..#"},
    {"###", "#..", "###", "..#", "###"},
};

Rgb widened(const uint8_t *dac) {
    return {dac[0] << 2 | dac[0] >> 4, dac[1] << 2 | dac[1] >> 4, dac[2] << 2 | dac[2] >> 4};
}

int digit_of(const std::string &grid) {
    for (int n = 0; n < 5; n++) {
        std::string shape;
        for (const char *row : DIGITS[n]) shape += row;
        if (shape == grid) return n + 1;
    }
    return 0;
}

// Whether a block glyph covers the point (fx, fy) of its cell, both in [0, 1);
// nothing for a glyph not among the blocks.
std::optional<bool> covers(char32_t g, double fx, double fy) {
    if (g == U' ') return false;
    if (g == U'\u2588') return true;
    if (g == U'\u2580') return fy < 0.5;
    if (g >= U'\u2581' && g <= U'\u2587') return fy >= 1 - double(g - U'\u2580') / 8;
    if (g >= U'\u2589' && g <= U'\u258F') return fx < double(U'\u2590' - g) / 8;
    if (g == U'\u2590') return fx >= 0.5;
    if (g == U'\u2594') return fy < 1.0 / 8;
    if (g == U'\u2595') return fx >= 7.0 / 8;
    // The quadrants: upper left, upper right, lower left, lower right.
    static const struct {
        char32_t g;
        const char *q;
    } QUADS[] = {{U'\u2596', "..#."}, {U'\u2597', "...#"}, {U'\u2598', "#..."}, {U'\u2599', "#.##"},
                 {U'\u259A', "#..#"}, {U'\u259B', "###."}, {U'\u259C', "##.#"}, {U'\u259D', ".#.."},
                 {U'\u259E', ".##."}, {U'\u259F', ".###"}};
    for (const auto &q : QUADS)
        if (q.g == g) return q.q[(fy < 0.5 ? 0 : 2) + (fx < 0.5 ? 0 : 1)] == '#';
    return std::nullopt;
}

} // namespace

std::vector<SeatNumber> seat_numbers(const uint8_t *frame, const uint8_t *dac) {
    auto is = [&](int x, int y, const uint8_t *colour) {
        return memcmp(dac + 3 * frame[y * 320 + x], colour, 3) == 0;
    };
    // Each card is a rectangle; a pixel of either colour whose left and upper
    // neighbours are of neither starts one.
    auto card_or_figure = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < 320 && y < 200 &&
               (is(x, y, CARD_DAC) || is(x, y, FIGURE_DAC));
    };
    std::vector<SeatNumber> out;
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++) {
            if (!card_or_figure(x, y) || card_or_figure(x - 1, y) || card_or_figure(x, y - 1))
                continue;
            SeatNumber s;
            s.card = {x, y, x, y};
            while (card_or_figure(s.card.x1 + 1, y)) s.card.x1++;
            while (card_or_figure(x, s.card.y1 + 1)) s.card.y1++;
            Box fig;
            for (int j = s.card.y0; j <= s.card.y1; j++)
                for (int i = s.card.x0; i <= s.card.x1; i++)
                    if (is(i, j, FIGURE_DAC))
                        fig = {std::min(fig.x0, i), std::min(fig.y0, j), std::max(fig.x1, i),
                               std::max(fig.y1, j)};
            if (fig.x1 >= fig.x0) {
                std::string grid;
                int w = fig.x1 - fig.x0 + 1, h = fig.y1 - fig.y0 + 1;
                for (int r = 0; r < 5; r++)
                    for (int c = 0; c < 3; c++)
                        grid += is(fig.x0 + (2 * c + 1) * w / 6, fig.y0 + (2 * r + 1) * h / 10,
                                   FIGURE_DAC)
                                    ? '#'
                                    : '.';
                s.number = digit_of(grid);
            }
            out.push_back(s);
        }
    return out;
}

int read_number_in_cells(const Box &card, int cols, int rows, const GlyphAt &cell) {
    const Rgb card_rgb = widened(CARD_DAC), figure_rgb = widened(FIGURE_DAC);
    // The figure lies inside the card's margin; each of its 3 x 5 cells is
    // read at its centre, as the colour the glyph shows there.
    const double margin = 2, x0 = card.x0 + margin, y0 = card.y0 + margin;
    const double w = (card.x1 - card.x0 + 1 - 2 * margin) / 3,
                 h = (card.y1 - card.y0 + 1 - 2 * margin) / 5;
    std::string grid;
    for (int r = 0; r < 5; r++)
        for (int c = 0; c < 3; c++) {
            double px = (x0 + (c + 0.5) * w) * cols / 320, py = (y0 + (r + 0.5) * h) * rows / 200;
            int col = int(px), row = int(py);
            GlyphCell g = cell(col, row);
            std::optional<bool> fore = covers(g.glyph, px - col, py - row);
            if (!fore) return -1;
            Rgb seen = *fore ? g.fg : g.bg;
            grid += distance(seen, figure_rgb) < distance(seen, card_rgb) ? '#' : '.';
        }
    return digit_of(grid);
}
