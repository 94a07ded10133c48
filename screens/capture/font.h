// The 8 x 16 console font that text captures are drawn with, read at run time.
#pragma once

#include <cstdint>
#include <string>

constexpr int FONT_W = 8, FONT_H = 16;

struct Font {
    uint8_t glyph[256][FONT_H]; // in code page 437 order; bit 7 is the leftmost pixel
};

constexpr const char *FONT_PATH = "/usr/share/consolefonts/default8x16.psf.gz";

// Reads a PSF1 or PSF2 file, gzipped or not, of 8 x 16 glyphs. Glyphs are put in
// code page 437 order through the file's Unicode table when it has one.
// False, with a one-line Spanish reason in why, when it cannot.
bool font_load(const char *path, Font &font, std::string &why);
