/*
 * Checks the translation of SDL keys with three independent tables. key_translate must give the
 * character and scan code that go into the BIOS buffer, key_is_text must say whether the layout
 * picks the character, and key_typed must turn UTF-8 text into one code page 437 byte. The tests
 * share no state, so a new case is one more table row.
 */
#include "keymap.h"

#include <gtest/gtest.h>

namespace {

struct KeyCase {
    SDL_Scancode sc;
    uint16_t mod;
    int ch, scan; // -1: never reaches the BIOS buffer
};

// For letters, Caps Lock and Shift cancel out, Ctrl gives the place in the alphabet (Z is 26) and
// Alt gives character 0 with the scan code kept. Keypad 8 without Num Lock has character 0, unlike
// the grey Up of the same scan code, which has 0xE0.
TEST(Keymap, KeysAsTheBiosStoresThem) {
    const KeyCase cases[] = {
        {SDL_SCANCODE_ESCAPE, 0, 27, 0x01},
        {SDL_SCANCODE_A, 0, 'a', 0x1E},
        {SDL_SCANCODE_A, KMOD_LSHIFT, 'A', 0x1E},
        {SDL_SCANCODE_A, KMOD_CAPS, 'A', 0x1E},
        {SDL_SCANCODE_A, KMOD_CAPS | KMOD_RSHIFT, 'a', 0x1E},
        {SDL_SCANCODE_Z, KMOD_LCTRL, 26, 0x2C},
        {SDL_SCANCODE_Q, KMOD_LALT, 0, 0x10},
        {SDL_SCANCODE_M, 0, 'm', 0x32},
        {SDL_SCANCODE_1, KMOD_LSHIFT, '!', 0x02},
        {SDL_SCANCODE_0, 0, '0', 0x0B},
        {SDL_SCANCODE_SPACE, 0, ' ', 0x39},
        {SDL_SCANCODE_RETURN, 0, 13, 0x1C},
        {SDL_SCANCODE_BACKSPACE, 0, 8, 0x0E},
        {SDL_SCANCODE_TAB, KMOD_LSHIFT, 0, 0x0F},
        {SDL_SCANCODE_F1, 0, 0, 0x3B},
        {SDL_SCANCODE_F10, 0, 0, 0x44},
        {SDL_SCANCODE_F11, 0, 0, 0x85},
        {SDL_SCANCODE_F12, 0, 0, 0x86},
        {SDL_SCANCODE_UP, 0, 0xE0, 0x48},
        {SDL_SCANCODE_PAGEDOWN, 0, 0xE0, 0x51},
        {SDL_SCANCODE_KP_8, KMOD_NUM, '8', 0x48},
        {SDL_SCANCODE_KP_8, 0, 0, 0x48},
        {SDL_SCANCODE_KP_ENTER, 0, 13, 0x1C},
        {SDL_SCANCODE_LSHIFT, 0, -1, -1},
        {SDL_SCANCODE_CAPSLOCK, 0, -1, -1},
        {SDL_SCANCODE_UNKNOWN, 0, -1, -1},
    };
    for (const KeyCase &c : cases) {
        BiosKey key{};
        bool stored = key_translate(c.sc, c.mod, key);
        EXPECT_EQ(stored, c.ch >= 0) << SDL_GetScancodeName(c.sc);
        // Rows with -1 check the return value alone; a wrong return is already reported above and
        // is not compared again here.
        if (stored && c.ch >= 0) {
            EXPECT_EQ(key.ch, c.ch) << SDL_GetScancodeName(c.sc) << " mod " << c.mod;
            EXPECT_EQ(key.scan, c.scan) << SDL_GetScancodeName(c.sc) << " mod " << c.mod;
        }
    }
}

// Right Alt with 2 still counts as typing, while left Alt with A does not, nor does a keypad digit
// under Num Lock.
TEST(Keymap, LayoutDecidesTheCharacterOfTypingKeysOnly) {
    const std::tuple<SDL_Scancode, uint16_t, bool> cases[] = {
        {SDL_SCANCODE_A, 0, true},          {SDL_SCANCODE_SEMICOLON, KMOD_SHIFT, true},
        {SDL_SCANCODE_2, KMOD_RALT, true},  {SDL_SCANCODE_A, KMOD_LCTRL, false},
        {SDL_SCANCODE_A, KMOD_LALT, false}, {SDL_SCANCODE_ESCAPE, 0, false},
        {SDL_SCANCODE_UP, 0, false},        {SDL_SCANCODE_KP_1, KMOD_NUM, false}};
    for (auto &c : cases)
        EXPECT_EQ(key_is_text(std::get<0>(c), std::get<1>(c)), std::get<2>(c))
            << SDL_GetScancodeName(std::get<0>(c));
}

// The bytes C3 B1 are U+00F1, which code page 437 keeps at 0xA4. The euro sign and the emoji have
// no place there, 0x80 alone is not valid UTF-8 and 0x01 is a control character, so these give the
// fallback passed as second argument.
TEST(Keymap, TypedCharactersInCodePage437) {
    const std::pair<const char *, int> cases[] = {{"a", 'a'},
                                                  {"~", '~'},
                                                  {"\xC3\xB1", 0xA4},
                                                  {"\xC3\x91", 0xA5},
                                                  {"\xC2\xBF", 0xA8},
                                                  {"\xE2\x96\x88", 0xDB},
                                                  {"\xE2\x82\xAC", '?'},
                                                  {"\xF0\x9F\x98\x80", '?'},
                                                  {"\x80", '?'},
                                                  {"\x01", '?'}};
    for (auto c : cases) EXPECT_EQ(key_typed(c.first, '?'), c.second) << c.first;
}

} // namespace
