/*
 * Maps SDL scancodes to PC make codes and passes the result to the shared key table. key_of_sdl
 * does the lookup, first in the runs of neighbouring keys, then in a list of single ones, and the
 * action, translation and text queries all start from it. key_typed stands apart: it turns text
 * input into a code page 437 byte.
 */
#include "keymap.h"

#include <cstring>

#include "cp437.h"
#include "utf8.h"

namespace {

struct Place {
    SDL_Scancode sc;
    PcKey key;
};

// SDL numbers keys by their place (USB usages), as set 1 does: where the
// two orders run alike, a range stands for its keys.
struct Run {
    SDL_Scancode first;
    const uint8_t *makes;
    int count;
};

// Indexed by distance from SDL_SCANCODE_A, so the order must stay alphabetical although the make
// codes follow the rows of the keyboard.
const uint8_t LETTERS[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                             0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                             0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};            // A to Z
const uint8_t DIGITS[10] = {0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B}; // 1 to 0
// F11 and F12 do not follow on from F10 (44h, then 57h), which is why the codes are listed and not
// computed from the first.
const uint8_t FKEYS[12] = {0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x57, 0x58};
// SDL puts keypad 0 and the point after 9, so 52h and 53h come last.
const uint8_t KEYPAD[11] = {0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D,
                            0x47, 0x48, 0x49, 0x52, 0x53}; // 1 to .

const Run RUNS[] = {{SDL_SCANCODE_A, LETTERS, 26},
                    {SDL_SCANCODE_1, DIGITS, 10},
                    {SDL_SCANCODE_F1, FKEYS, 12},
                    {SDL_SCANCODE_KP_1, KEYPAD, 11}};

// The flag tells apart keys that share a make code: keypad 7 is key(0x47), Home is grey(0x47).
constexpr PcKey key(uint8_t make) { return {make, false}; }
constexpr PcKey grey(uint8_t make) { return {make, true}; }

// Two scancodes may give the same PC key, as BACKSLASH and NONUSHASH both give 2Bh; the lookup
// only goes from SDL to the PC, so this is no conflict.
const Place PLACES[] = {
    {SDL_SCANCODE_RETURN, key(0x1C)},       {SDL_SCANCODE_ESCAPE, key(0x01)},
    {SDL_SCANCODE_BACKSPACE, key(0x0E)},    {SDL_SCANCODE_TAB, key(0x0F)},
    {SDL_SCANCODE_SPACE, key(0x39)},        {SDL_SCANCODE_MINUS, key(0x0C)},
    {SDL_SCANCODE_EQUALS, key(0x0D)},       {SDL_SCANCODE_LEFTBRACKET, key(0x1A)},
    {SDL_SCANCODE_RIGHTBRACKET, key(0x1B)}, {SDL_SCANCODE_BACKSLASH, key(0x2B)},
    {SDL_SCANCODE_NONUSHASH, key(0x2B)},    {SDL_SCANCODE_SEMICOLON, key(0x27)},
    {SDL_SCANCODE_APOSTROPHE, key(0x28)},   {SDL_SCANCODE_GRAVE, key(0x29)},
    {SDL_SCANCODE_COMMA, key(0x33)},        {SDL_SCANCODE_PERIOD, key(0x34)},
    {SDL_SCANCODE_SLASH, key(0x35)},        {SDL_SCANCODE_NONUSBACKSLASH, key(0x56)},
    {SDL_SCANCODE_INSERT, grey(0x52)},      {SDL_SCANCODE_HOME, grey(0x47)},
    {SDL_SCANCODE_PAGEUP, grey(0x49)},      {SDL_SCANCODE_DELETE, grey(0x53)},
    {SDL_SCANCODE_END, grey(0x4F)},         {SDL_SCANCODE_PAGEDOWN, grey(0x51)},
    {SDL_SCANCODE_RIGHT, grey(0x4D)},       {SDL_SCANCODE_LEFT, grey(0x4B)},
    {SDL_SCANCODE_DOWN, grey(0x50)},        {SDL_SCANCODE_UP, grey(0x48)},
    {SDL_SCANCODE_KP_DIVIDE, grey(0x35)},   {SDL_SCANCODE_KP_MULTIPLY, key(0x37)},
    {SDL_SCANCODE_KP_MINUS, key(0x4A)},     {SDL_SCANCODE_KP_PLUS, key(0x4E)},
    {SDL_SCANCODE_KP_ENTER, grey(0x1C)},
};

// Right Alt is AltGr, which types; only the left one is the PC's Alt.
unsigned pc_mods(uint16_t mod) {
    // SDL's shift and Ctrl masks cover both sides, so either key sets the one PC bit.
    return (mod & KMOD_SHIFT ? MOD_SHIFT : 0) | (mod & KMOD_CTRL ? MOD_CTRL : 0) |
           (mod & KMOD_LALT ? MOD_ALT : 0) | (mod & KMOD_CAPS ? MOD_CAPS : 0) |
           (mod & KMOD_NUM ? MOD_NUM : 0);
}

} // namespace

bool key_of_sdl(SDL_Scancode sc, PcKey *out) {
    for (const Run &r : RUNS) {
        // Signed, so that a scancode before the run gives a negative index and is passed over.
        // SDL_SCANCODE_C gives 2 in the first run, hence 2Eh.
        int i = int(sc) - int(r.first);
        if (i >= 0 && i < r.count) return *out = key(r.makes[i]), true;
    }
    for (const Place &p : PLACES)
        if (p.sc == sc) return *out = p.key, true;
    return false;
}

HostAction host_action_of(SDL_Scancode sc) {
    PcKey k;
    return key_of_sdl(sc, &k) ? host_action(k) : HostAction::NONE;
}

// A scancode without a PC key stops here, before k, still unset, could reach key_stored.
bool key_translate(SDL_Scancode sc, uint16_t mod, BiosKey &out) {
    PcKey k;
    return key_of_sdl(sc, &k) && key_stored(k, pc_mods(mod), &out);
}

bool key_is_text(SDL_Scancode sc, uint16_t mod) {
    PcKey k;
    return !(mod & (KMOD_CTRL | KMOD_LALT)) && key_of_sdl(sc, &k) && key_is_typing(k);
}

// Only the first character counts. An empty or malformed string, a control character below 32 and
// a character that code page 437 lacks all give the fallback.
uint8_t key_typed(const char *utf8, uint8_t fallback) {
    const uint8_t *p = reinterpret_cast<const uint8_t *>(utf8), *end = p + strlen(utf8);
    char32_t cp;
    uint8_t code;
    return utf8_next(p, end, &cp) && cp >= 32 && cp437_code(cp, &code) ? code : fallback;
}
