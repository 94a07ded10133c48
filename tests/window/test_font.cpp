/*
 * Builds small console fonts byte by byte, saves them in a temporary directory and checks what
 * font_load makes of them: sixteen rows for each code page 437 code, or a refusal with a reason.
 * Most of the files are gzipped, but the PSF1 one is written plain, so both forms are loaded. The
 * last test takes the installed font instead and compares it with what a Python script reads from
 * it. The tests that write files delete them before their directory, which can only be removed
 * once empty.
 */
#include "cp437.h"
#include "decode.h"
#include "font.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "shell_quote.h"
#include <cstdio>
#include <string>

namespace {

// A failed ASSERT returns from this helper alone; the calling test runs on.
void write_gz(const std::string &path, const std::vector<uint8_t> &data) {
    gzFile f = gzopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(gzwrite(f, data.data(), unsigned(data.size())), int(data.size()));
    gzclose(f);
}

// Low byte first, as PSF2 headers are: 0x864AB572 goes out as 72 B5 4A 86.
void put32(std::vector<uint8_t> &d, uint32_t v) {
    for (int i = 0; i < 4; i++) d.push_back(uint8_t(v >> (8 * i)));
}

// Three bytes at most, so only characters up to U+FFFF; 0x301 becomes CC 81.
void put_utf8(std::vector<uint8_t> &d, uint32_t c) {
    if (c < 0x80) return d.push_back(uint8_t(c));
    if (c < 0x800)
        return d.push_back(uint8_t(0xC0 | c >> 6)), d.push_back(uint8_t(0x80 | (c & 0x3F)));
    d.push_back(uint8_t(0xE0 | c >> 12));
    d.push_back(uint8_t(0x80 | ((c >> 6) & 0x3F)));
    d.push_back(uint8_t(0x80 | (c & 0x3F)));
}

// Glyph g is 16 bytes of g; its table entry names the character of code 255 - g,
// after a two-character sequence that must not count.
std::vector<uint8_t> reversed_psf2() {
    std::vector<uint8_t> d;
    // Magic, version, header size (these eight words are 32 bytes), flag for a Unicode table,
    // glyph count, bytes per glyph, height, width.
    for (uint32_t v : {0x864AB572u, 0u, 32u, 1u, 256u, 16u, 16u, 8u}) put32(d, v);
    for (int g = 0; g < 256; g++) d.insert(d.end(), 16, uint8_t(g));
    for (int g = 0; g < 256; g++) {
        put_utf8(d, cp437_glyph(uint8_t(255 - g)));
        // FE opens a sequence and FF ends the glyph's entry; neither byte occurs in UTF-8.
        // Counting the sequence's plain "e" would let every glyph claim that letter.
        d.push_back(0xFE);
        put_utf8(d, 'e');
        put_utf8(d, 0x301);
        d.push_back(0xFF);
    }
    return d;
}

TEST(Font, MapsGlyphsThroughThePsf2UnicodeTable) {
    std::string dir = make_temp_dir(), path = dir + "/f.psfu.gz";
    write_gz(path, reversed_psf2());
    Font font;
    std::string why;
    // Code 65 is named in the entry of glyph 190, so its rows must all be 190; code 0 expects 223,
    // the space's glyph.
    ASSERT_TRUE(font_load(path.c_str(), font, why)) << why;
    // Code 0 is drawn blank, as the space is.
    for (int code = 0; code < 256; code++)
        for (int row = 0; row < 16; row++)
            ASSERT_EQ(font.glyph[code][row], code ? 255 - code : 255 - ' ') << "code " << code;
    std::remove(path.c_str());
    std::remove(dir.c_str());
}

TEST(Font, PlainPsf1WithoutTableKeepsItsOrder) {
    // Mode 0 means 256 glyphs and no table. Rows differ within a glyph, so a shifted or swapped
    // row shows: glyph 0x41 has 0x42 in row 3.
    std::vector<uint8_t> d = {0x36, 0x04, 0, 16};
    for (int g = 0; g < 256; g++)
        for (int row = 0; row < 16; row++) d.push_back(uint8_t(g ^ row));
    std::string dir = make_temp_dir(), path = dir + "/f.psf";
    FILE *f = fopen(path.c_str(), "wb");
    fwrite(d.data(), 1, d.size(), f);
    fclose(f);
    Font font;
    std::string why;
    ASSERT_TRUE(font_load(path.c_str(), font, why)) << why;
    for (int code = 0; code < 256; code++)
        for (int row = 0; row < 16; row++) ASSERT_EQ(font.glyph[code][row], code ^ row);
    std::remove(path.c_str());
    std::remove(dir.c_str());
}

TEST(Font, RefusesWhatItCannotUse) {
    std::string dir = make_temp_dir();
    std::vector<uint8_t> eight_high = {0x36, 0x04, 0, 8};
    // Complete for its height, so only the 8 rows can be the reason to refuse it.
    eight_high.resize(4 + 256 * 8);
    std::vector<uint8_t> truncated = {0x36, 0x04, 0, 16};
    // The header promises 256 glyphs and the data stops after 100.
    truncated.resize(4 + 100 * 16);
    const std::pair<const char *, std::vector<uint8_t>> cases[] = {
        {"8x8", eight_high}, {"short", truncated}, {"text", {'h', 'o', 'l', 'a', '\n'}}};
    for (auto &c : cases) {
        std::string path = dir + "/" + c.first + ".gz";
        write_gz(path, c.second);
        Font font;
        std::string why;
        EXPECT_FALSE(font_load(path.c_str(), font, why)) << c.first;
        EXPECT_FALSE(why.empty()) << c.first;
        std::remove(path.c_str());
    }
    Font font;
    std::string why;
    EXPECT_FALSE(font_load((dir + "/none.psf.gz").c_str(), font, why));
    EXPECT_NE(why.find("none.psf.gz"), std::string::npos) << why;
    std::remove(dir.c_str());
}

// The console font users have: every code Python's cp437 codec names gets the
// glyph that the font's own table gives that character.
TEST(Font, SystemFontIsInCodePage437Order) {
    FILE *f = fopen(FONT_PATH, "rb");
    ASSERT_TRUE(f) << FONT_PATH << " is not installed (console-data; scripts/setup.sh installs it)";
    fclose(f);
    Font font;
    std::string why;
    ASSERT_TRUE(font_load(FONT_PATH, font, why)) << why;
    FILE *p = popen(
        ("/usr/bin/python3 " + shell_quote(FONT_DUMP) + " " + shell_quote(FONT_PATH)).c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[64];
    int code = 0, compared = 0;
    for (; code < 256 && fgets(line, sizeof line, p); code++) {
        std::string want(line);
        want.erase(want.find_last_not_of("\n") + 1);
        if (want == "-") continue;
        // Two hex digits a row and the final null; each row's null is overwritten by the next row.
        char got[33];
        for (int row = 0; row < 16; row++)
            snprintf(got + 2 * row, 3, "%02x", font.glyph[code][row]);
        EXPECT_EQ(std::string(got), want) << "code " << code;
        compared++;
    }
    pclose(p);
    // A script that fails or stops early gives fewer than 256 lines, and one that answers "-"
    // nearly everywhere compares too few.
    EXPECT_EQ(code, 256);
    EXPECT_GT(compared, 200);
}

} // namespace
