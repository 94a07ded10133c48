// Real keys as the BIOS would store them: (character, scan code).
#pragma once

#include <SDL.h>

#include <cstdint>

struct BiosKey {
    uint8_t ch, scan;
};

// False for keys that the BIOS keeps out of its buffer (shifts, locks) or
// that the keyboard has not. The character is the US layout's; a typed
// character from text input replaces it where key_is_text says so.
bool key_translate(SDL_Scancode sc, uint16_t mod, BiosKey &out);
// Keys whose character the host's layout decides (no Ctrl or left Alt held; AltGr types).
bool key_is_text(SDL_Scancode sc, uint16_t mod);
