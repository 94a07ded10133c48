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
        bool unknown = !c.unknown;
        EXPECT_EQ(screen_setting(c.value, &unknown), c.setting) << (c.value ? c.value : "null");
        EXPECT_EQ(unknown, c.unknown) << (c.value ? c.value : "null");
    }
}

TEST(ScreenCandidates, BestFirstAndHeadlessLast) {
    const HostFacts tty_x{true, true}, tty{true, false}, pipe_x{false, true}, pipe{false, false};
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
    };
    for (auto &c : cases) {
        EXPECT_EQ(screen_candidates(c.s, c.mode, c.f), c.want)
            << int(c.s) << " mode " << int(c.mode) << " tty " << c.f.stdout_tty << " display "
            << c.f.display;
    }
}

} // namespace
