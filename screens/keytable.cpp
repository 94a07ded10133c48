#include "keytable.h"

namespace {

// How the modifiers choose a key's character.
enum Kind : uint8_t {
    LETTER,   // as TYPING, and Caps Lock swaps the case
    TYPING,   // Alt: 0; Ctrl: the control column; Shift: the shifted column
    PAD_OP,   // a keypad operator: its character unless Ctrl or Alt (0 then)
    CONTROL,  // Esc, Backspace, Tab, Enter: Shift only
    KEYPAD,   // a digit with Num Lock, else 0 (the cursor key it doubles as)
    GREY,     // E0h whatever is held
    FUNCTION, // 0 whatever is held
};

struct Entry {
    PcKey key;
    Kind kind;
    uint8_t scan; // what the BIOS stores: the make code, but for F11 and F12
    char plain, shift, ctrl;
};

constexpr PcKey key(uint8_t make) { return {make, false}; }
constexpr PcKey grey(uint8_t make) { return {make, true}; }

// In order of search for key_typing: the main block's '\' before the
// 102nd key's. Ctrl gives the BIOS's control characters where it has one
// (letters, \ ] 6 - and [, which is ESC as on any PC); other typing keys
// store 0 with their scan code.
// One key a line, whatever the formatter would pack.
// clang-format off
const Entry TABLE[] = {
    {key(0x02), TYPING, 0x02, '1', '!', 0},
    {key(0x03), TYPING, 0x03, '2', '@', 0},
    {key(0x04), TYPING, 0x04, '3', '#', 0},
    {key(0x05), TYPING, 0x05, '4', '$', 0},
    {key(0x06), TYPING, 0x06, '5', '%', 0},
    {key(0x07), TYPING, 0x07, '6', '^', 0x1E},
    {key(0x08), TYPING, 0x08, '7', '&', 0},
    {key(0x09), TYPING, 0x09, '8', '*', 0},
    {key(0x0A), TYPING, 0x0A, '9', '(', 0},
    {key(0x0B), TYPING, 0x0B, '0', ')', 0},
    {key(0x0C), TYPING, 0x0C, '-', '_', 0x1F},
    {key(0x0D), TYPING, 0x0D, '=', '+', 0},
    {key(0x10), LETTER, 0x10, 'q', 'Q', 0x11},
    {key(0x11), LETTER, 0x11, 'w', 'W', 0x17},
    {key(0x12), LETTER, 0x12, 'e', 'E', 0x05},
    {key(0x13), LETTER, 0x13, 'r', 'R', 0x12},
    {key(0x14), LETTER, 0x14, 't', 'T', 0x14},
    {key(0x15), LETTER, 0x15, 'y', 'Y', 0x19},
    {key(0x16), LETTER, 0x16, 'u', 'U', 0x15},
    {key(0x17), LETTER, 0x17, 'i', 'I', 0x09},
    {key(0x18), LETTER, 0x18, 'o', 'O', 0x0F},
    {key(0x19), LETTER, 0x19, 'p', 'P', 0x10},
    {key(0x1A), TYPING, 0x1A, '[', '{', 0x1B},
    {key(0x1B), TYPING, 0x1B, ']', '}', 0x1D},
    {key(0x1E), LETTER, 0x1E, 'a', 'A', 0x01},
    {key(0x1F), LETTER, 0x1F, 's', 'S', 0x13},
    {key(0x20), LETTER, 0x20, 'd', 'D', 0x04},
    {key(0x21), LETTER, 0x21, 'f', 'F', 0x06},
    {key(0x22), LETTER, 0x22, 'g', 'G', 0x07},
    {key(0x23), LETTER, 0x23, 'h', 'H', 0x08},
    {key(0x24), LETTER, 0x24, 'j', 'J', 0x0A},
    {key(0x25), LETTER, 0x25, 'k', 'K', 0x0B},
    {key(0x26), LETTER, 0x26, 'l', 'L', 0x0C},
    {key(0x27), TYPING, 0x27, ';', ':', 0},
    {key(0x28), TYPING, 0x28, '\'', '"', 0},
    {key(0x29), TYPING, 0x29, '`', '~', 0},
    {key(0x2B), TYPING, 0x2B, '\\', '|', 0x1C},
    {key(0x2C), LETTER, 0x2C, 'z', 'Z', 0x1A},
    {key(0x2D), LETTER, 0x2D, 'x', 'X', 0x18},
    {key(0x2E), LETTER, 0x2E, 'c', 'C', 0x03},
    {key(0x2F), LETTER, 0x2F, 'v', 'V', 0x16},
    {key(0x30), LETTER, 0x30, 'b', 'B', 0x02},
    {key(0x31), LETTER, 0x31, 'n', 'N', 0x0E},
    {key(0x32), LETTER, 0x32, 'm', 'M', 0x0D},
    {key(0x33), TYPING, 0x33, ',', '<', 0},
    {key(0x34), TYPING, 0x34, '.', '>', 0},
    {key(0x35), TYPING, 0x35, '/', '?', 0},
    {key(0x39), TYPING, 0x39, ' ', ' ', 0},
    {key(0x56), TYPING, 0x56, '\\', '|', 0x1C},
    {key(0x01), CONTROL, 0x01, ESC, ESC, 0},
    {key(0x0E), CONTROL, 0x0E, 8, 8, 0},
    {key(0x0F), CONTROL, 0x0F, 9, 0, 0},
    {key(0x1C), CONTROL, 0x1C, 13, 13, 0},
    {grey(0x1C), CONTROL, 0x1C, 13, 13, 0},
    {grey(0x35), PAD_OP, 0x35, '/', '/', 0},
    {key(0x37), PAD_OP, 0x37, '*', '*', 0},
    {key(0x4A), PAD_OP, 0x4A, '-', '-', 0},
    {key(0x4E), PAD_OP, 0x4E, '+', '+', 0},
    {key(0x47), KEYPAD, 0x47, '7', 0, 0},
    {key(0x48), KEYPAD, 0x48, '8', 0, 0},
    {key(0x49), KEYPAD, 0x49, '9', 0, 0},
    {key(0x4B), KEYPAD, 0x4B, '4', 0, 0},
    {key(0x4C), KEYPAD, 0x4C, '5', 0, 0},
    {key(0x4D), KEYPAD, 0x4D, '6', 0, 0},
    {key(0x4F), KEYPAD, 0x4F, '1', 0, 0},
    {key(0x50), KEYPAD, 0x50, '2', 0, 0},
    {key(0x51), KEYPAD, 0x51, '3', 0, 0},
    {key(0x52), KEYPAD, 0x52, '0', 0, 0},
    {key(0x53), KEYPAD, 0x53, '.', 0, 0},
    {grey(0x47), GREY, 0x47, 0, 0, 0}, // Home
    {grey(0x48), GREY, 0x48, 0, 0, 0}, // Up
    {grey(0x49), GREY, 0x49, 0, 0, 0}, // Page Up
    {grey(0x4B), GREY, 0x4B, 0, 0, 0}, // Left
    {grey(0x4D), GREY, 0x4D, 0, 0, 0}, // Right
    {grey(0x4F), GREY, 0x4F, 0, 0, 0}, // End
    {grey(0x50), GREY, 0x50, 0, 0, 0}, // Down
    {grey(0x51), GREY, 0x51, 0, 0, 0}, // Page Down
    {grey(0x52), GREY, 0x52, 0, 0, 0}, // Insert
    {grey(0x53), GREY, 0x53, 0, 0, 0}, // Delete
    {key(0x3B), FUNCTION, 0x3B, 0, 0, 0},
    {key(0x3C), FUNCTION, 0x3C, 0, 0, 0},
    {key(0x3D), FUNCTION, 0x3D, 0, 0, 0},
    {key(0x3E), FUNCTION, 0x3E, 0, 0, 0},
    {key(0x3F), FUNCTION, 0x3F, 0, 0, 0},
    {key(0x40), FUNCTION, 0x40, 0, 0, 0},
    {key(0x41), FUNCTION, 0x41, 0, 0, 0},
    {key(0x42), FUNCTION, 0x42, 0, 0, 0},
    {key(0x43), FUNCTION, 0x43, 0, 0, 0},
    {key(0x44), FUNCTION, 0x44, 0, 0, 0},
    {key(0x57), FUNCTION, 0x85, 0, 0, 0}, // F11: the BIOS stores its extended code
    {key(0x58), FUNCTION, 0x86, 0, 0, 0}, // F12
};
// clang-format on

const Entry *find(PcKey key) {
    for (const Entry &e : TABLE)
        if (e.key.make == key.make && e.key.grey == key.grey) return &e;
    return nullptr;
}

uint8_t character(const Entry &e, unsigned mods) {
    bool shift = mods & MOD_SHIFT;
    switch (e.kind) {
    case LETTER:
    case TYPING:
        if (mods & MOD_ALT) return 0;
        if (mods & MOD_CTRL) return uint8_t(e.ctrl);
        if (e.kind == LETTER && (mods & MOD_CAPS)) shift = !shift;
        return uint8_t(shift ? e.shift : e.plain);
    case PAD_OP:
        return mods & (MOD_CTRL | MOD_ALT) ? 0 : uint8_t(e.plain);
    case CONTROL:
        return uint8_t(shift ? e.shift : e.plain);
    case KEYPAD:
        return mods & MOD_NUM ? uint8_t(e.plain) : 0;
    case GREY:
        return 0xE0;
    case FUNCTION:
        return 0;
    }
    return 0;
}

} // namespace

bool key_stored(PcKey key, unsigned mods, BiosKey *out) {
    const Entry *e = find(key);
    if (!e) return false;
    *out = {character(*e, mods), e->scan};
    return true;
}

bool key_typing(uint8_t ascii, PcKey *key, unsigned *mods) {
    if (ascii < 0x20 || ascii > 0x7E) return false;
    for (const Entry &e : TABLE) {
        if (e.kind != LETTER && e.kind != TYPING) continue;
        if (e.plain == char(ascii) || e.shift == char(ascii)) {
            *key = e.key;
            *mods = e.plain == char(ascii) ? 0 : MOD_SHIFT;
            return true;
        }
    }
    return false;
}

bool key_is_typing(PcKey key) {
    const Entry *e = find(key);
    return e && (e->kind == LETTER || e->kind == TYPING || e->kind == PAD_OP);
}
