// Screen captures as PNG, made from a snapshot of the video memory and DAC,
// for every screen alike; the pieces work on plain copies, so that tests
// can make captures without a running virtual PC.
#pragma once

#include "font.h"
#include "machine.h"
#include "panel.h"

#include <cstdint>
#include <string>
#include <vector>

struct VideoSnapshot;

// 6-bit DAC component to 8 bits, 63 reaching 255.
inline uint8_t dac_widen(uint8_t v) {
    v &= 63;
    return uint8_t(v << 2 | v >> 4);
}

// 768 bytes of 8-bit red, green, blue: what each pixel value shows through
// the DAC and its pixel mask.
void dac_to_rgb(const uint8_t dac[DAC_BYTES], uint8_t mask, uint8_t rgb[DAC_BYTES]);

// Mode 13h: 320 x 200, 8-bit indexed, pixel for pixel the frame.
std::vector<uint8_t> capture_frame_png(const uint8_t frame[FRAME_BYTES],
                                       const uint8_t dac[DAC_BYTES], uint8_t mask);

// Text cells (character, attribute, row by row) drawn with the font: cols x
// rows cells into out, whose rows are `stride` pixels apart, one text colour
// number (0-15) each.
void cells_render(const uint8_t *cells, int cols, int rows, const Font &font, uint8_t *out,
                  int stride);

// Mode 3: the 80 x 25 page drawn with the font, 640 x 400 in the 16 text colours.
constexpr int TEXT_W = TEXT_COLS * FONT_W, TEXT_H = TEXT_ROWS * FONT_H;
void text_render(const uint8_t page[TEXT_PAGE_BYTES], const Font &font,
                 uint8_t out[TEXT_W * TEXT_H]);
extern const uint8_t TEXT_RGB[16 * 3];
std::vector<uint8_t> capture_text_png(const uint8_t page[TEXT_PAGE_BYTES], const Font &font);

// The screen with the panel to its right, in 24-bit colour: the text page as
// above, or the frame with each pixel doubled both ways (640 x 400), then the
// panel drawn with the font (PANEL_W x PANEL_H).
constexpr int PANEL_W = PANEL_COLS * FONT_W, PANEL_H = PANEL_ROWS * FONT_H;
constexpr int WITH_PANEL_W = TEXT_W + PANEL_W, WITH_PANEL_H = TEXT_H;
static_assert(PANEL_H == TEXT_H && FRAME_H * 2 == TEXT_H && FRAME_W * 2 == TEXT_W,
              "the screen and the panel stand side by side, of one height");
std::vector<uint8_t> capture_panel_png(const VideoSnapshot &video, const PanelText &panel,
                                       const Font &font);

// Writes a new capture-NNNN.png in dir, never replacing a file. The path, or
// "" with a Spanish reason in why.
std::string capture_write(const std::string &dir, const std::vector<uint8_t> &png,
                          std::string &why);

// The capture key: saves the snapshot's screen as a numbered PNG in
// TOVRA_CAPTURE_DIR (the machine sets it at power-on; without it, the current
// directory). Returns the path written, or "". `line` says, in Spanish, where
// it went or why it failed; the caller shows it where the user will look.
std::string capture_save(const VideoSnapshot &video, std::string &line);
// The second capture key: the same, with the panel beside the screen.
std::string capture_save_with_panel(const VideoSnapshot &video, const PanelText &panel,
                                    std::string &line);
