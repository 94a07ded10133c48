#include "hostkeys.h"

#include <cstddef>

namespace {

// Function keys that terminals and desktops pass on: F10 and F11 are kept
// by many (a menu, full screen), F1 by some (help).
const struct {
    uint8_t make;
    HostAction action;
} KEYS[] = {
    {0x3E, HostAction::CAPTURE_PANEL},   {0x3F, HostAction::PAUSE},  {0x40, HostAction::STEP},
    {0x41, HostAction::SLOWER},          {0x42, HostAction::FASTER}, {0x43, HostAction::PANEL},
    {KEY_F12.make, HostAction::CAPTURE},
};

} // namespace

HostAction host_action(PcKey key) {
    if (key.grey) return HostAction::NONE;
    for (const auto &k : KEYS)
        if (k.make == key.make) return k.action;
    return HostAction::NONE;
}

const char *host_action_name(HostAction action) {
    static const char *const NAMES[] = {
        "", "captura", "captura con panel", "pausa", "tick", "lento", "rapido", "panel"};
    size_t i = size_t(action);
    return i < sizeof NAMES / sizeof *NAMES ? NAMES[i] : "?";
}

const char *const HOST_HELP[HOST_HELP_LINES] = {
    "F5 pausa  F6 tick  F7/F8 velocidad",
    "F9 panel  F12 captura  F4 con panel",
};
