// Code page 437 against Unicode: the text page's glyphs, typed characters.
#pragma once

#include <cstdint>

// The Unicode code point of each code; 0 stands for itself (blank glyph).
uint32_t cp437_unicode(uint8_t code);
// The code showing a code point, or -1 when code page 437 has none.
int cp437_from_unicode(uint32_t cp);
