/*
 * Checks the code page 437 table in both directions: known codes against their glyphs, then all
 * 256 codes for printable, single-width glyphs, then the lookup from glyph back to code.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <set>

#include "cp437.h"

namespace {

struct Glyph {
    uint8_t code;
    char32_t glyph;
};

// Spot checks from the PC's character set: control codes, the banner's
// shades and block, letters and box drawing.
const Glyph KNOWN[] = {
    {0x00, U' '}, {0x01, U'☺'}, {0x0A, U'◙'}, {0x0D, U'♪'}, {0x1B, U'←'},
    {0x1F, U'▼'}, {0x41, U'A'}, {0x7E, U'~'}, {0x7F, U'⌂'}, {0x80, U'Ç'},
    {0xA4, U'ñ'}, {0xB0, U'░'}, {0xB1, U'▒'}, {0xB2, U'▓'}, {0xC9, U'╔'},
    {0xDB, U'█'}, {0xDF, U'▀'}, {0xE1, U'ß'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
};

TEST(Cp437, KnownGlyphs) {
    for (const Glyph &g : KNOWN) EXPECT_EQ(cp437_glyph(g.code), g.glyph) << int(g.code);
}

TEST(Cp437, NoCodeShowsAsAControlCharacterAndEveryGlyphIsOneCellWide) {
    // wcwidth depends on the locale, so without a UTF-8 one the width check below would mean
    // nothing.
    ASSERT_TRUE(setlocale(LC_CTYPE, "C.UTF-8"));
    std::set<char32_t> seen;
    for (int c = 0; c < 256; c++) {
        char32_t g = cp437_glyph(uint8_t(c));
        EXPECT_FALSE(g < 0x20 || (g >= 0x7F && g < 0xA0)) << c;
        EXPECT_EQ(wcwidth(wchar_t(g)), 1) << c;
        // Code 0 is left out because it shows as a space, the same glyph as code 20h; the reverse
        // lookup test starts at 1 for that reason.
        if (c != 0) {
            EXPECT_TRUE(seen.insert(g).second) << "two codes share the glyph of " << c;
        }
    }
}

TEST(Cp437, ReverseLookupFindsEveryCodeButZero) {
    for (int c = 1; c < 256; c++) {
        uint8_t code = 0;
        ASSERT_TRUE(cp437_code(cp437_glyph(uint8_t(c)), &code)) << c;
        EXPECT_EQ(code, c);
    }
    uint8_t code;
    EXPECT_FALSE(cp437_code(U'€', &code));
}

} // namespace
