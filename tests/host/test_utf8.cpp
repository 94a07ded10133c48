/*
 * Checks UTF-8 encoding and both ways of decoding it, from a byte range and one byte at a time.
 * One table fixes the bytes expected for each encoded length, and another runs good and broken
 * strings through a helper that turns the results into text. The last test feeds the encoder's
 * output to the incremental decoder and expects the same code point back.
 */
#include <gtest/gtest.h>

#include <string>

#include "utf8.h"

namespace {

TEST(Utf8, Encoding) {
    struct {
        char32_t cp;
        const char *bytes;
    } cases[] = {
        {U'A', "A"}, {U'ñ', "\xc3\xb1"}, {U'█', "\xe2\x96\x88"}, {0x1F600, "\xf0\x9f\x98\x80"}};
    for (auto &c : cases) {
        char out[4];
        int n = utf8_encode(c.cp, out);
        EXPECT_EQ(std::string(out, size_t(n)), c.bytes);
    }
}

// What a byte string decodes to, code point by code point, "?" for each
// place where no code point begins.
std::string decoded(const std::string &bytes) {
    const uint8_t *p = reinterpret_cast<const uint8_t *>(bytes.data()), *end = p + bytes.size();
    std::string s;
    // This ends only if utf8_next moves p on failure too. One refusal may take several bytes: E2
    // 96 at the end gives a single "?".
    while (p < end) {
        char32_t cp;
        if (utf8_next(p, end, &cp))
            s += "U+" + std::to_string(unsigned(cp)) + " ";
        else
            s += "? ";
    }
    return s;
}

TEST(Utf8, OnlyWellFormedSequencesDecode) {
    struct {
        const char *name;
        // Literals are split where a letter follows a hex escape, since "\x80a" would take the a
        // as another hex digit.
        std::string bytes, want;
    } cases[] = {
        {"ASCII", "a~", "U+97 U+126 "},
        {"every length", "\xc3\xb1\xe2\x96\x88\xf0\x9f\x98\x80", "U+241 U+9608 U+128512 "},
        {"the ends of each length", "\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf\xf4\x8f\xbf\xbf",
         "U+128 U+2047 U+2048 U+65535 U+1114111 "},
        {"stray continuation",
         "\x80"
         "a",
         "? U+97 "},
        {"lead bytes that begin nothing", "\xc0\xc1\xf5\xff", "? ? ? ? "},
        {"overlong two and three bytes", "\xc1\xbf\xe0\x9f\xbf", "? ? ? ? ? "},
        {"surrogate", "\xed\xa0\x80", "? ? ? "},
        {"past U+10FFFF", "\xf4\x90\x80\x80", "? ? ? ? "},
        {"a sequence broken off keeps the byte that broke it",
         "\xe2\x96"
         "a\xc3\xc3\xb1",
         "? U+97 ? U+241 "},
        {"cut short at the end", "\xe2\x96", "? "},
    };
    for (auto &c : cases) EXPECT_EQ(decoded(c.bytes), c.want) << c.name;
}

TEST(Utf8, EveryCodePointRoundTrips) {
    // Covers every one- and two-byte form, then samples each 97th code point from 0x3000 on.
    for (char32_t cp = 0; cp <= 0x10FFFF; cp += cp < 0x3000 ? 1 : 97) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        char out[4];
        int n = utf8_encode(cp, out);
        Utf8Decoder d;
        char32_t got = 0;
        for (int i = 0; i < n; i++)
            ASSERT_EQ(d.feed(uint8_t(out[i]), &got),
                      i + 1 < n ? Utf8Decoder::MORE : Utf8Decoder::DONE)
                << std::hex << unsigned(cp);
        ASSERT_EQ(got, cp);
        ASSERT_FALSE(d.pending());
    }
}

} // namespace
