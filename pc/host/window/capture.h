// Screen captures as PNG, from copies of the video memory and DAC, so that
// tests can make them without a running virtual PC.
#pragma once

#include "font.h"

#include <cstdint>
#include <string>
#include <vector>

// 6-bit DAC component to 8 bits, 63 reaching 255.
inline uint8_t dac_widen(uint8_t v) {
    v &= 63;
    return uint8_t(v << 2 | v >> 4);
}

// 768 bytes of 8-bit red, green, blue: what each pixel value shows through
// the DAC and its pixel mask.
void dac_to_rgb(const uint8_t dac[768], uint8_t mask, uint8_t rgb[768]);

// Mode 13h: 320 x 200, 8-bit indexed, pixel for pixel the frame.
std::vector<uint8_t> capture_frame_png(const uint8_t frame[64000], const uint8_t dac[768],
                                       uint8_t mask);

// Mode 3: the 80 x 25 page drawn with the font, 640 x 400 in the 16 text colours.
constexpr int TEXT_W = 640, TEXT_H = 400;
void text_render(const uint8_t page[4000], const Font &font, uint8_t out[TEXT_W * TEXT_H]);
extern const uint8_t TEXT_RGB[16 * 3];
std::vector<uint8_t> capture_text_png(const uint8_t page[4000], const Font &font);

// Writes a new capture-NNNN.png in dir, never replacing a file. The path, or
// "" with a Spanish reason in why.
std::string capture_write(const std::string &dir, const std::vector<uint8_t> &png,
                          std::string &why);
