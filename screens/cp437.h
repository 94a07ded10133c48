// Code page 437, the PC's character set, as Unicode code points.
#pragma once

#include <cstdint>

// The glyph the PC shows for a character code; never a control character
// (code 0 shows as a blank, codes below 32 and 127 as their DOS glyphs).
char32_t cp437_glyph(uint8_t code);
// The character code that shows this code point; false when none does.
bool cp437_code(char32_t glyph, uint8_t *code);
