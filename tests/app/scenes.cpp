/*
 * Composes each possible screen in memory from the table and philosopher pictures, so that a frame
 * can be traced back to its scene code by plain comparison. The constructor's order matters: the
 * pictures come first, then video_graphics allocates the back buffer that compose draws in and
 * copies from.
 */
#include "scenes.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <unistd.h>

#include "display.h"
#include "pcx.h"

const uint8_t STATE_DAC[3][3] = {{42, 42, 42}, {0, 42, 0}, {42, 0, 0}};

Scenes::Scenes(const char *dir) {
    EXPECT_EQ(chdir(dir), 0) << dir;
    pcx_load("mesa.pcx", table_pic);
    for (int i = 0; i < 5; i++) {
        char name[] = "filoN.pcx";
        name[4] = char('1' + i);
        pcx_load(name, phil_pic[i]);
    }
    video_graphics();
    for (int code = 0; code < SCENES; code++) compose(code);
    for (int i = 0; i < 256; i++)
        for (int c = 0; c < 3; c++) {
            uint8_t v = table_pic.palette[i][c];
            dac[i * 3 + c] = v;
            // Repeating the top bits spreads 0-63 over the whole of 0-255: 42 becomes 168 + 2 =
            // 170, and 63 becomes 255.
            rgb[i * 3 + c] = uint8_t(v << 2 | v >> 4);
        }
    find_marks();
}

int Scenes::find(const uint8_t *frame) const {
    for (int code = 0; code < SCENES; code++)
        if (memcmp(frame, scenes_[code].data(), SHOWN) == 0) return code;
    return -1;
}

void Scenes::compose(int code) {
    blit_image(table_pic);
    for (const Sprite &s : SPRITES) {
        // A sheet holds its three frames side by side, so state 2 starts at 2 * w.
        int16_t x0 = int16_t(state_of(code, s.phil) * s.w);
        blit_sprite(s.x, s.y, x0, 0, int16_t(x0 + s.w - 1), int16_t(s.h - 1), phil_pic[s.phil]);
    }
    scenes_[code].assign(backbuff, backbuff + 64000);
}

void Scenes::find_marks() {
    for (const Sprite &s : SPRITES)
        for (int st = 0; st < 3; st++) {
            Box &b = marks[s.phil][st];
            const PcxImage &pic = phil_pic[s.phil];
            for (int y = 0; y < s.h; y++)
                for (int x = 0; x < s.w; x++) {
                    uint8_t v = pic.pixels[size_t(y) * pcx_width(pic) + size_t(st * s.w + x)];
                    // Value 0 never counts, and colours are judged by the table's palette, not the
                    // sheet's own.
                    if (!v || memcmp(table_pic.palette[v], STATE_DAC[st], 3) != 0) continue;
                    // The box starts inverted, so the first matching pixel sets both corners.
                    b = {std::min(b.x0, s.x + x), std::min(b.y0, s.y + y), std::max(b.x1, s.x + x),
                         std::max(b.y1, s.y + y)};
                }
        }
}
