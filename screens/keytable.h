// The PC keyboard and what its BIOS stores for each key. One table for every
// screen, so that a key reaches the system the same from a terminal and from
// a window. Pure: data and lookups only.
#pragma once

#include <cstdint>

// ESC's character byte, which also starts a terminal's escape sequences.
constexpr uint8_t ESC = 0x1B;

// A keystroke as the BIOS keeps it in its buffer.
struct BiosKey {
    uint8_t ch;   // ESC, a code page 437 character, or 0 / E0h for keys without one
    uint8_t scan; // scan code; F11 and F12 store the BIOS's extended codes 85h, 86h
    bool operator==(const BiosKey &o) const { return ch == o.ch && scan == o.scan; }
};
constexpr BiosKey ESC_KEY = {ESC, 0x01};

// A key by its place on the keyboard: its make code in scan code set 1, and
// whether it is one of the grey keys sent after an E0h prefix (the cursor
// block, the keypad's Enter and slash).
struct PcKey {
    uint8_t make;
    bool grey;
};
// The host's capture key; it never reaches the system.
constexpr PcKey KEY_F12 = {0x58, false};

// The shift and lock state that the BIOS keeps.
constexpr unsigned MOD_SHIFT = 1, MOD_CTRL = 2, MOD_ALT = 4, MOD_CAPS = 8, MOD_NUM = 16;

// What the BIOS stores for the key with those modifiers held. False for the
// keys it keeps out of its buffer (shifts, locks) and for keys it lacks.
bool key_stored(PcKey key, unsigned mods, BiosKey *out);
// The key, and whether Shift is held (MOD_SHIFT or 0), that types an ASCII
// character from 20h to 7Eh on a US keyboard. False for other bytes.
bool key_typing(uint8_t ascii, PcKey *key, unsigned *mods);
// Whether the key types a character that the host's layout may decide instead:
// letters, digits, punctuation, space and the keypad's operators.
bool key_is_typing(PcKey key);
