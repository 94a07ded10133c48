// The banner along the bottom of either display, whatever the build: the
// text display's row of segments, and where the picture's strip goes.
#pragma once

#include <cstdint>

// One run of the text banner in one attribute.
struct BannerSegment {
    const char *text;
    uint8_t attr;
};

constexpr int16_t BANNER_ROW = 24; // text display
constexpr int16_t BANNER_Y = 190;  // picture display, under the scene that flip() copies

// Draws the text banner of `n` segments on row 24 from column `start`;
// returns the next start.
int16_t text_banner_of(const BannerSegment *segments, int n, int16_t start);
