// SDL's keys to the PC keyboard's, through the one key table: (character,
// scan code) as the BIOS would store them.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "hostkeys.h"
#include "keytable.h"

// The PC key at SDL's key's place; false for keys the PC keyboard lacks.
bool key_of_sdl(SDL_Scancode sc, PcKey *key);
// False for keys that the BIOS keeps out of its buffer (shifts, locks) or
// that the keyboard has not. The character is the US layout's; a typed
// character from text input replaces it where key_is_text says so.
bool key_translate(SDL_Scancode sc, uint16_t mod, BiosKey &out);
// The code page 437 character of a text input event's first character, or
// fallback when it has none there.
uint8_t key_typed(const char *utf8, uint8_t fallback);
// Keys whose character the host's layout decides (no Ctrl or left Alt held; AltGr types).
bool key_is_text(SDL_Scancode sc, uint16_t mod);
// The virtual PC's own key at SDL's key's place, or NONE.
HostAction host_action_of(SDL_Scancode sc);
