/*
 * Turns SDL key positions and modifiers into the character and scan code pair of a BiosKey.
 * Letters and function keys are worked out by their distance from the first of their run, and the
 * other keys are looked up in three tables that differ in which modifier picks the column. The
 * window asks key_translate first, then key_is_text whether a text event will bring the character;
 * if so, key_typed turns that text into a code page 437 byte, with the table's character as
 * fallback. Nothing here keeps state between calls.
 */
#include "keymap.h"

#include "cp437.h"

namespace {

struct Entry {
    SDL_Scancode sc;
    uint8_t scan;
    // Two characters to choose from: Shift picks between them in typing and control, NumLock in
    // keypad, where shifted holds the value without NumLock.
    char plain, shifted;
};

// Keys with a character; '\0' for the keypad's keys that need NumLock.
const Entry typing[] = {
    {SDL_SCANCODE_1, 0x02, '1', '!'},
    {SDL_SCANCODE_2, 0x03, '2', '@'},
    {SDL_SCANCODE_3, 0x04, '3', '#'},
    {SDL_SCANCODE_4, 0x05, '4', '$'},
    {SDL_SCANCODE_5, 0x06, '5', '%'},
    {SDL_SCANCODE_6, 0x07, '6', '^'},
    {SDL_SCANCODE_7, 0x08, '7', '&'},
    {SDL_SCANCODE_8, 0x09, '8', '*'},
    {SDL_SCANCODE_9, 0x0A, '9', '('},
    {SDL_SCANCODE_0, 0x0B, '0', ')'},
    {SDL_SCANCODE_MINUS, 0x0C, '-', '_'},
    {SDL_SCANCODE_EQUALS, 0x0D, '=', '+'},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A, '[', '{'},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B, ']', '}'},
    {SDL_SCANCODE_BACKSLASH, 0x2B, '\\', '|'},
    {SDL_SCANCODE_NONUSHASH, 0x2B, '\\', '|'},
    {SDL_SCANCODE_SEMICOLON, 0x27, ';', ':'},
    {SDL_SCANCODE_APOSTROPHE, 0x28, '\'', '"'},
    {SDL_SCANCODE_GRAVE, 0x29, '`', '~'},
    {SDL_SCANCODE_COMMA, 0x33, ',', '<'},
    {SDL_SCANCODE_PERIOD, 0x34, '.', '>'},
    {SDL_SCANCODE_SLASH, 0x35, '/', '?'},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56, '\\', '|'},
    {SDL_SCANCODE_SPACE, 0x39, ' ', ' '},
    {SDL_SCANCODE_KP_DIVIDE, 0x35, '/', '/'},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37, '*', '*'},
    {SDL_SCANCODE_KP_MINUS, 0x4A, '-', '-'},
    {SDL_SCANCODE_KP_PLUS, 0x4E, '+', '+'},
};

// Keys without a printable character: control characters, or 0 / E0h.
const Entry control[] = {
    {SDL_SCANCODE_ESCAPE, 0x01, 27, 27},
    {SDL_SCANCODE_BACKSPACE, 0x0E, 8, 8},
    {SDL_SCANCODE_TAB, 0x0F, 9, 0},
    {SDL_SCANCODE_RETURN, 0x1C, 13, 13},
    {SDL_SCANCODE_KP_ENTER, 0x1C, 13, 13},
    {SDL_SCANCODE_INSERT, 0x52, '\xE0', '\xE0'},
    {SDL_SCANCODE_HOME, 0x47, '\xE0', '\xE0'},
    {SDL_SCANCODE_PAGEUP, 0x49, '\xE0', '\xE0'},
    {SDL_SCANCODE_DELETE, 0x53, '\xE0', '\xE0'},
    {SDL_SCANCODE_END, 0x4F, '\xE0', '\xE0'},
    {SDL_SCANCODE_PAGEDOWN, 0x51, '\xE0', '\xE0'},
    {SDL_SCANCODE_RIGHT, 0x4D, '\xE0', '\xE0'},
    {SDL_SCANCODE_LEFT, 0x4B, '\xE0', '\xE0'},
    {SDL_SCANCODE_DOWN, 0x50, '\xE0', '\xE0'},
    {SDL_SCANCODE_UP, 0x48, '\xE0', '\xE0'},
};

// Keypad digits and point: characters with NumLock, cursor keys (0) without.
const Entry keypad[] = {
    {SDL_SCANCODE_KP_1, 0x4F, '1', 0},      {SDL_SCANCODE_KP_2, 0x50, '2', 0},
    {SDL_SCANCODE_KP_3, 0x51, '3', 0},      {SDL_SCANCODE_KP_4, 0x4B, '4', 0},
    {SDL_SCANCODE_KP_5, 0x4C, '5', 0},      {SDL_SCANCODE_KP_6, 0x4D, '6', 0},
    {SDL_SCANCODE_KP_7, 0x47, '7', 0},      {SDL_SCANCODE_KP_8, 0x48, '8', 0},
    {SDL_SCANCODE_KP_9, 0x49, '9', 0},      {SDL_SCANCODE_KP_0, 0x52, '0', 0},
    {SDL_SCANCODE_KP_PERIOD, 0x53, '.', 0},
};

// Only sc is read, as the start of the run A to Z, which SDL numbers consecutively.
const Entry letters = {SDL_SCANCODE_A, 0, 0, 0};
// Indexed by distance from A. Scan codes follow the rows of the keyboard, not the alphabet: Q,
// index 16, is 10h and its neighbour W, index 22, is 11h.
const uint8_t letter_scan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                 0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// N comes from the table itself, so adding a row needs no count changed.
template <size_t N>
const Entry *find(const Entry (&table)[N], SDL_Scancode sc) {
    for (const Entry &e : table)
        if (e.sc == sc) return &e;
    return nullptr;
}

bool letter(SDL_Scancode sc, uint16_t mod, BiosKey &out) {
    int i = int(sc) - int(letters.sc);
    if (i < 0 || i >= 26) return false;
    // Shift and Caps Lock cancel out: both together give lower case.
    bool upper = bool(mod & KMOD_SHIFT) != bool(mod & KMOD_CAPS);
    out.scan = letter_scan[i];
    // Left Alt wins over Ctrl and leaves no character. Ctrl gives 1 to 26: Ctrl-C has i = 2, so
    // character 3 with scan code 2Eh.
    out.ch = mod & KMOD_LALT   ? 0
             : mod & KMOD_CTRL ? uint8_t(i + 1)
                               : uint8_t((upper ? 'A' : 'a') + i);
    return true;
}

// F1-F10 at 3Bh-44h, F11 and F12 at 57h and 58h; none has a character.
bool function_key(SDL_Scancode sc, BiosKey &out) {
    int i = int(sc) - int(SDL_SCANCODE_F1);
    if (i < 0 || i >= 12) return false;
    out = {0, uint8_t(i < 10 ? 0x3B + i : 0x57 + i - 10)};
    return true;
}

} // namespace

// On false, out is left as it was.
bool key_translate(SDL_Scancode sc, uint16_t mod, BiosKey &out) {
    if (letter(sc, mod, out) || function_key(sc, out)) return true;
    const Entry *e;
    bool plain_ch = !(mod & (KMOD_CTRL | KMOD_LALT));
    if ((e = find(typing, sc))) {
        // Ctrl or left Alt leaves only the scan code; right Alt is not tested, so AltGr keeps the
        // character.
        out = {uint8_t(!plain_ch ? 0 : mod & KMOD_SHIFT ? e->shifted : e->plain), e->scan};
    } else if ((e = find(control, sc))) {
        // Ctrl and Alt change nothing here. The cast turns '\xE0' into E0h even where char is
        // signed.
        out = {uint8_t(mod & KMOD_SHIFT ? e->shifted : e->plain), e->scan};
    } else if ((e = find(keypad, sc))) {
        out = {uint8_t(mod & KMOD_NUM ? e->plain : e->shifted), e->scan};
    } else {
        return false;
    }
    return true;
}

bool key_is_text(SDL_Scancode sc, uint16_t mod) {
    if (mod & (KMOD_CTRL | KMOD_LALT)) return false;
    int i = int(sc) - int(letters.sc);
    // Keypad digits are not in typing, so they answer false and keep the character NumLock chose.
    return (i >= 0 && i < 26) || find(typing, sc) != nullptr;
}

// Reads only the first character of the text. Bytes C3h A9h give 3 << 6 | 29h = E9h, an e with
// acute accent. Each continuation byte is checked before the next is read, so a sequence cut short
// stops at the terminator. Four-byte sequences, stray bytes, control characters and empty text
// give fallback.
uint8_t key_typed(const char *utf8, uint8_t fallback) {
    const uint8_t *p = reinterpret_cast<const uint8_t *>(utf8);
    char32_t cp = p[0];
    if (p[0] >= 0xC0 && p[0] < 0xE0 && (p[1] & 0xC0) == 0x80)
        cp = (p[0] & 0x1F) << 6 | (p[1] & 0x3F);
    else if (p[0] >= 0xE0 && p[0] < 0xF0 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80)
        cp = (p[0] & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F);
    else if (p[0] >= 0x80)
        return fallback;
    uint8_t code;
    return cp >= 32 && cp437_code(cp, &code) ? code : fallback;
}
