// The virtual PC's own keys, as a PC emulator has them: they work the
// machine (its clock, its panel, its captures) and never reach the system,
// whose BIOS buffer never sees them. One table for every screen. Pure.
#pragma once

#include "keytable.h"

enum class HostAction : uint8_t {
    NONE,          // a key of the system
    CAPTURE,       // F12: the system's screen as a PNG
    CAPTURE_PANEL, // F4: the same with the panel beside it
    PAUSE,         // F5: the virtual clock stops, or goes on
    STEP,          // F6: one tick while paused
    SLOWER,        // F7
    FASTER,        // F8
    PANEL,         // F9: the kernel's panel shown or hidden
};

// Whatever modifiers are held: a terminal does not tell all of them.
HostAction host_action(PcKey key);
// A word for each, for tests and notes: "captura", "pausa", ...; "" for NONE.
const char *host_action_name(HostAction action);

// The keys as the panel's last lines show them, each line at most 35
// columns: the panel's first is left blank.
constexpr int HOST_HELP_LINES = 2;
extern const char *const HOST_HELP[HOST_HELP_LINES];
