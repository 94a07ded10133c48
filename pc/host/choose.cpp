#include "choose.h"

#include <cstring>

#include "machine.h"

ScreenSetting screen_setting(const char *value, bool *unknown) {
    *unknown = false;
    if (!value || !*value || !strcmp(value, "auto")) return ScreenSetting::AUTO;
    if (!strcmp(value, "terminal")) return ScreenSetting::TERMINAL;
    if (!strcmp(value, "window")) return ScreenSetting::WINDOW;
    if (!strcmp(value, "headless")) return ScreenSetting::HEADLESS;
    *unknown = true;
    return ScreenSetting::AUTO;
}

std::vector<ScreenKind> screen_candidates(ScreenSetting s, uint8_t mode, const HostFacts &f) {
    std::vector<ScreenKind> v;
    bool graphic = mode == MODE_GRAPHIC;
    if (s == ScreenSetting::HEADLESS) return {ScreenKind::HEADLESS};
    // The window shows the graphic frame only; asked for explicitly it is
    // tried even without a display variable, and SDL says whether it opens.
    if (graphic && (s == ScreenSetting::WINDOW || (s == ScreenSetting::AUTO && f.display)))
        v.push_back(ScreenKind::WINDOW);
    // The terminal is tried when asked for even if standard output is not one:
    // its open() then fails and headless takes over.
    if (f.stdout_tty || s == ScreenSetting::TERMINAL)
        v.push_back(graphic ? ScreenKind::TERMINAL_GRAPHIC : ScreenKind::TERMINAL_TEXT);
    v.push_back(ScreenKind::HEADLESS);
    return v;
}

bool screen_may_show(ScreenSetting s, const HostFacts &f) {
    for (uint8_t mode : {MODE_TEXT, MODE_GRAPHIC})
        for (ScreenKind k : screen_candidates(s, mode, f))
            if (k != ScreenKind::HEADLESS) return true;
    return false;
}
