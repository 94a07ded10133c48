// The panel read back from the pixels of a capture with the panel: each cell's
// glyph matched against the font, as a person reads it.
#pragma once

#include "capture.h"
#include "decode.h"

#include <string>
#include <vector>

// Rows of cells of a 24-bit image (d.mode "RGB") from pixel (x0, 0), as
// UTF-8 without trailing blanks; a cell matching no glyph reads as U+FFFD.
std::vector<std::string> cells_read(const Decoded &d, const Font &font, int x0, int cols, int rows);
// The panel's rows in a capture with the panel.
std::vector<std::string> panel_read(const Decoded &d, const Font &font);
