#include "choose.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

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
    // its open() then fails and headless takes over. One that cannot place
    // its cursor would only show garbage.
    if ((f.stdout_tty || s == ScreenSetting::TERMINAL) && f.terminal_draws)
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

bool window_driver_shows(const char *driver, const char *asked) {
    if (!driver) return false;
    std::string d = driver;
    if (d == "offscreen" || d == "dummy") return false;
    if (d == "x11" || d == "wayland") return true;
    std::string list = asked ? asked : ""; // SDL reads it in either case
    for (char &c : list) c = char(tolower(static_cast<unsigned char>(c)));
    for (size_t at = 0; at <= list.size();) {
        size_t end = std::min(list.find(',', at), list.size());
        if (list.compare(at, end - at, d) == 0) return true;
        at = end + 1;
    }
    return false;
}
