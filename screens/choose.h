// Which screen shows which video mode, from TOVRA_SCREEN and what the host offers.
#pragma once

#include <cstdint>
#include <vector>

enum class ScreenSetting { AUTO, TERMINAL, WINDOW, HEADLESS };
enum class ScreenKind { TERMINAL_TEXT, TERMINAL_GRAPHIC, WINDOW, HEADLESS };
constexpr int SCREEN_KINDS = 4;

struct HostFacts {
    bool stdout_tty;     // standard output is a terminal
    bool display;        // DISPLAY or WAYLAND_DISPLAY is set
    bool terminal_draws; // the terminal can place its cursor (not TERM=dumb)
};

// Null or empty is AUTO; an unknown value is AUTO with *unknown set.
ScreenSetting screen_setting(const char *value, bool *unknown);
// The screens to try for a mode, best first; the last one always opens.
std::vector<ScreenKind> screen_candidates(ScreenSetting s, uint8_t mode, const HostFacts &f);
// Whether any screen but headless may show something in this run, for
// either mode: where the panel could be seen.
bool screen_may_show(ScreenSetting s, const HostFacts &f);
// Whether a window on SDL's video driver `driver` is one a person sees: x11
// and wayland are, and so is any other driver named in SDL_VIDEODRIVER
// (`asked`, a comma-separated list or null) but offscreen and dummy, which
// never show; SDL falls back to those quietly when no display answers.
bool window_driver_shows(const char *driver, const char *asked);
