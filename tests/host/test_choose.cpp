/*
 * Checks, through tables of inputs and expected results, how the screen is chosen: the setting's
 * text is parsed, the setting, video mode and host facts give an ordered list of candidates, and a
 * window's driver is judged on whether it really shows anything.
 */
#include <gtest/gtest.h>

#include "choose.h"

namespace {

using K = ScreenKind;
using S = ScreenSetting;

TEST(ScreenSetting, ValuesAndUnknown) {
    struct {
        const char *value;
        S setting;
        bool unknown;
    } cases[] = {{nullptr, S::AUTO, false},    {"", S::AUTO, false},
                 {"auto", S::AUTO, false},     {"terminal", S::TERMINAL, false},
                 {"window", S::WINDOW, false}, {"headless", S::HEADLESS, false},
                 {"Terminal", S::AUTO, true},  {"sdl", S::AUTO, true}};
    for (auto &c : cases) {
        // Starting from the opposite of the expected value proves that the function writes the
        // flag in both cases, rather than leaving it alone.
        bool unknown = !c.unknown;
        EXPECT_EQ(screen_setting(c.value, &unknown), c.setting) << (c.value ? c.value : "null");
        EXPECT_EQ(unknown, c.unknown) << (c.value ? c.value : "null");
    }
}

TEST(ScreenCandidates, BestFirstAndHeadlessLast) {
    const HostFacts tty_x{true, true, true}, tty{true, false, true}, pipe_x{false, true, true},
        pipe{false, false, true};
    // A terminal that cannot place its cursor (TERM=dumb) is never drawn on.
    const HostFacts dumb_x{true, true, false}, dumb{true, false, false};
    // Whole lists are compared, so order counts. An explicit setting overrides missing facts:
    // TERMINAL is tried even on a pipe and WINDOW even without a display. Mode 3 gets no window
    // even when one is asked for, as the WINDOW row with tty_x shows.
    struct {
        S s;
        uint8_t mode;
        HostFacts f;
        std::vector<K> want;
    } cases[] = {
        {S::AUTO, 3, tty_x, {K::TERMINAL_TEXT, K::HEADLESS}},
        {S::AUTO, 3, pipe_x, {K::HEADLESS}},
        {S::AUTO, 0x13, tty_x, {K::WINDOW, K::TERMINAL_GRAPHIC, K::HEADLESS}},
        {S::AUTO, 0x13, tty, {K::TERMINAL_GRAPHIC, K::HEADLESS}},
        {S::AUTO, 0x13, pipe_x, {K::WINDOW, K::HEADLESS}},
        {S::AUTO, 0x13, pipe, {K::HEADLESS}},
        {S::TERMINAL, 0x13, tty_x, {K::TERMINAL_GRAPHIC, K::HEADLESS}},
        {S::TERMINAL, 3, pipe, {K::TERMINAL_TEXT, K::HEADLESS}},
        {S::WINDOW, 0x13, pipe, {K::WINDOW, K::HEADLESS}},
        {S::WINDOW, 3, tty_x, {K::TERMINAL_TEXT, K::HEADLESS}},
        {S::HEADLESS, 0x13, tty_x, {K::HEADLESS}},
        {S::HEADLESS, 3, tty_x, {K::HEADLESS}},
        {S::AUTO, 3, dumb, {K::HEADLESS}},
        {S::AUTO, 0x13, dumb, {K::HEADLESS}},
        {S::AUTO, 0x13, dumb_x, {K::WINDOW, K::HEADLESS}},
        {S::TERMINAL, 3, dumb, {K::HEADLESS}},
        {S::TERMINAL, 0x13, dumb_x, {K::HEADLESS}},
    };
    for (auto &c : cases) {
        EXPECT_EQ(screen_candidates(c.s, c.mode, c.f), c.want)
            << int(c.s) << " mode " << int(c.mode) << " tty " << c.f.stdout_tty << " display "
            << c.f.display;
    }
}

// SDL settles quietly on "offscreen" when no display answers (a DISPLAY that
// points nowhere): a window there is one nobody sees.
TEST(WindowDriver, OnlyADriverThatShowsGetsTheWindow) {
    // The kmsdrm driver counts only when asked for by its whole name, in either case and anywhere
    // in a comma-separated list; "kms" and "kmsdrm2" do not match. Being asked for does not help
    // "offscreen" or "dummy".
    struct {
        const char *driver, *asked;
        bool shows;
    } cases[] = {
        {"x11", nullptr, true},
        {"wayland", nullptr, true},
        {"offscreen", nullptr, false},
        {"dummy", nullptr, false},
        {"offscreen", "offscreen", false},
        {"dummy", "dummy", false},
        {"kmsdrm", nullptr, false},
        {"kmsdrm", "kmsdrm", true},
        {"kmsdrm", "KMSDRM", true},
        {"kmsdrm", "x11,kmsdrm", true},
        {"kmsdrm", "kms", false},
        {"kmsdrm", "kmsdrm2", false},
        {"x11", "offscreen", true},
        {nullptr, nullptr, false},
    };
    for (auto &c : cases)
        EXPECT_EQ(window_driver_shows(c.driver, c.asked), c.shows)
            << (c.driver ? c.driver : "null") << " asked " << (c.asked ? c.asked : "null");
}

} // namespace
