// One key table behind both screens: each key of the PC keyboard reaches the
// system as the same (character, scan code) whether a terminal sent its bytes
// or SDL its key code, and as a PC's BIOS stores it.
#include "keymap.h"
#include "keys.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

struct Stored {
    int ch, scan;
};

struct Row {
    std::string name;
    SDL_Scancode sc;
    uint16_t mod;
    std::string bytes; // what xterm sends for the key, a pause after it
    Stored want;
};

std::string show(int ch, int scan) {
    char buf[16];
    snprintf(buf, sizeof buf, "%02X/%02X", ch, scan);
    return buf;
}

// The terminal's keys for a byte string followed by a pause, "[pausa]" for
// a key of the virtual PC itself.
std::string from_terminal(const std::string &bytes) {
    KeyParser p;
    std::vector<HostKey> keys;
    for (char c : bytes) p.feed(uint8_t(c), keys);
    p.flush(keys);
    std::string s;
    for (const HostKey &k : keys)
        s += k.action == HostAction::NONE ? show(k.ch, k.scan) + " "
                                          : std::string("[") + host_action_name(k.action) + "] ";
    return s;
}

std::string from_window(SDL_Scancode sc, uint16_t mod) {
    BiosKey k;
    return key_translate(sc, mod, k) ? show(k.ch, k.scan) + " " : "none ";
}

SDL_Scancode letter_sc(char c) { return SDL_Scancode(SDL_SCANCODE_A + (c - 'a')); }

// Letters by keyboard row, with the set 1 code of each row's first key.
void add_letters(std::vector<Row> &rows) {
    const std::pair<const char *, int> ROWS[] = {
        {"qwertyuiop", 0x10}, {"asdfghjkl", 0x1E}, {"zxcvbnm", 0x2C}};
    for (auto &r : ROWS)
        for (int i = 0; r.first[i]; i++) {
            char c = r.first[i], upper = char(c - 'a' + 'A');
            int scan = r.second + i;
            SDL_Scancode sc = letter_sc(c);
            std::string n(1, c);
            rows.push_back({n, sc, 0, n, {c, scan}});
            rows.push_back({"Shift-" + n, sc, KMOD_LSHIFT, std::string(1, upper), {upper, scan}});
            rows.push_back({"Caps " + n, sc, KMOD_CAPS, std::string(1, upper), {upper, scan}});
            rows.push_back({"Alt-" + n, sc, KMOD_LALT, "\x1b" + n, {0, scan}});
            // Ctrl-H, I, J and M are the terminal's Backspace, Tab and Enter.
            if (std::string("hijm").find(c) == std::string::npos)
                rows.push_back({"Ctrl-" + n,
                                sc,
                                KMOD_LCTRL,
                                std::string(1, char(c - 'a' + 1)),
                                {c - 'a' + 1, scan}});
        }
}

struct Typing {
    SDL_Scancode sc;
    char plain, shifted;
    int scan;
};
const Typing TYPING[] = {
    {SDL_SCANCODE_1, '1', '!', 0x02},           {SDL_SCANCODE_2, '2', '@', 0x03},
    {SDL_SCANCODE_3, '3', '#', 0x04},           {SDL_SCANCODE_4, '4', '$', 0x05},
    {SDL_SCANCODE_5, '5', '%', 0x06},           {SDL_SCANCODE_6, '6', '^', 0x07},
    {SDL_SCANCODE_7, '7', '&', 0x08},           {SDL_SCANCODE_8, '8', '*', 0x09},
    {SDL_SCANCODE_9, '9', '(', 0x0A},           {SDL_SCANCODE_0, '0', ')', 0x0B},
    {SDL_SCANCODE_MINUS, '-', '_', 0x0C},       {SDL_SCANCODE_EQUALS, '=', '+', 0x0D},
    {SDL_SCANCODE_LEFTBRACKET, '[', '{', 0x1A}, {SDL_SCANCODE_RIGHTBRACKET, ']', '}', 0x1B},
    {SDL_SCANCODE_SEMICOLON, ';', ':', 0x27},   {SDL_SCANCODE_APOSTROPHE, '\'', '"', 0x28},
    {SDL_SCANCODE_GRAVE, '`', '~', 0x29},       {SDL_SCANCODE_BACKSLASH, '\\', '|', 0x2B},
    {SDL_SCANCODE_COMMA, ',', '<', 0x33},       {SDL_SCANCODE_PERIOD, '.', '>', 0x34},
    {SDL_SCANCODE_SLASH, '/', '?', 0x35},       {SDL_SCANCODE_SPACE, ' ', ' ', 0x39},
};

void add_typing(std::vector<Row> &rows) {
    for (const Typing &t : TYPING) {
        std::string n = SDL_GetScancodeName(t.sc);
        rows.push_back({n, t.sc, 0, std::string(1, t.plain), {t.plain, t.scan}});
        rows.push_back(
            {"Shift-" + n, t.sc, KMOD_LSHIFT, std::string(1, t.shifted), {t.shifted, t.scan}});
        // Alt-[ would start a sequence in a terminal.
        if (t.plain != '[')
            rows.push_back(
                {"Alt-" + n, t.sc, KMOD_LALT, "\x1b" + std::string(1, t.plain), {0, t.scan}});
    }
    // The control characters of the PC's Ctrl, where a terminal sends one.
    rows.push_back({"Ctrl-2", SDL_SCANCODE_2, KMOD_LCTRL, std::string(1, '\0'), {0, 0x03}});
    rows.push_back({"Ctrl-6", SDL_SCANCODE_6, KMOD_LCTRL, "\x1e", {0x1E, 0x07}});
    rows.push_back({"Ctrl--", SDL_SCANCODE_MINUS, KMOD_LCTRL, "\x1f", {0x1F, 0x0C}});
    rows.push_back({"Ctrl-\\", SDL_SCANCODE_BACKSLASH, KMOD_LCTRL, "\x1c", {0x1C, 0x2B}});
    rows.push_back({"Ctrl-]", SDL_SCANCODE_RIGHTBRACKET, KMOD_LCTRL, "\x1d", {0x1D, 0x1B}});
}

void add_others(std::vector<Row> &rows) {
    const Row OTHERS[] = {
        {"Escape", SDL_SCANCODE_ESCAPE, 0, "\x1b", {0x1B, 0x01}},
        {"Enter", SDL_SCANCODE_RETURN, 0, "\r", {0x0D, 0x1C}},
        {"keypad Enter", SDL_SCANCODE_KP_ENTER, 0, "\r", {0x0D, 0x1C}},
        {"keypad /", SDL_SCANCODE_KP_DIVIDE, KMOD_NUM, "/", {'/', 0x35}},
        {"non-US #, the main \\", SDL_SCANCODE_NONUSHASH, 0, "\\", {'\\', 0x2B}},
        {"Tab", SDL_SCANCODE_TAB, 0, "\t", {0x09, 0x0F}},
        {"Shift-Tab", SDL_SCANCODE_TAB, KMOD_LSHIFT, "\x1b[Z", {0x00, 0x0F}},
        {"Backspace", SDL_SCANCODE_BACKSPACE, 0, "\x7f", {0x08, 0x0E}},
        {"Up", SDL_SCANCODE_UP, 0, "\x1b[A", {0xE0, 0x48}},
        {"Down", SDL_SCANCODE_DOWN, 0, "\x1b[B", {0xE0, 0x50}},
        {"Right", SDL_SCANCODE_RIGHT, 0, "\x1b[C", {0xE0, 0x4D}},
        {"Left", SDL_SCANCODE_LEFT, 0, "\x1b[D", {0xE0, 0x4B}},
        {"Ctrl-Up", SDL_SCANCODE_UP, KMOD_LCTRL, "\x1b[1;5A", {0xE0, 0x48}},
        {"Home", SDL_SCANCODE_HOME, 0, "\x1b[H", {0xE0, 0x47}},
        {"End", SDL_SCANCODE_END, 0, "\x1b[F", {0xE0, 0x4F}},
        {"Insert", SDL_SCANCODE_INSERT, 0, "\x1b[2~", {0xE0, 0x52}},
        {"Delete", SDL_SCANCODE_DELETE, 0, "\x1b[3~", {0xE0, 0x53}},
        {"Page Up", SDL_SCANCODE_PAGEUP, 0, "\x1b[5~", {0xE0, 0x49}},
        {"Page Down", SDL_SCANCODE_PAGEDOWN, 0, "\x1b[6~", {0xE0, 0x51}},
        {"F1", SDL_SCANCODE_F1, 0, "\x1bOP", {0, 0x3B}},
        {"F2", SDL_SCANCODE_F2, 0, "\x1bOQ", {0, 0x3C}},
        {"F3", SDL_SCANCODE_F3, 0, "\x1bOR", {0, 0x3D}},
        {"F10", SDL_SCANCODE_F10, 0, "\x1b[21~", {0, 0x44}},
        {"Shift-F1", SDL_SCANCODE_F1, KMOD_LSHIFT, "\x1b[1;2P", {0, 0x3B}},
        // The BIOS stores the extended codes of the enhanced keyboard's keys.
        {"F11", SDL_SCANCODE_F11, 0, "\x1b[23~", {0, 0x85}},
    };
    rows.insert(rows.end(), std::begin(OTHERS), std::end(OTHERS));
}

std::vector<Row> all_rows() {
    std::vector<Row> rows;
    add_letters(rows);
    add_typing(rows);
    add_others(rows);
    return rows;
}

TEST(KeyTable, EveryKeyTheSameFromTerminalAndWindow) {
    for (const Row &r : all_rows()) {
        std::string want = show(r.want.ch, r.want.scan) + " ";
        EXPECT_EQ(from_terminal(r.bytes), want) << r.name << " from the terminal";
        EXPECT_EQ(from_window(r.sc, r.mod), want) << r.name << " from the window";
    }
}

// The virtual PC's own keys do the same from both screens, and neither
// sends them to the system.
TEST(KeyTable, HostKeysAlikeFromBoth) {
    const struct {
        SDL_Scancode sc;
        const char *bytes, *action;
    } KEYS[] = {
        {SDL_SCANCODE_F4, "\x1bOS", "captura con panel"},
        {SDL_SCANCODE_F5, "\x1b[15~", "pausa"},
        {SDL_SCANCODE_F6, "\x1b[17~", "tick"},
        {SDL_SCANCODE_F7, "\x1b[18~", "lento"},
        {SDL_SCANCODE_F8, "\x1b[19~", "rapido"},
        {SDL_SCANCODE_F9, "\x1b[20~", "panel"},
        {SDL_SCANCODE_F12, "\x1b[24~", "captura"},
    };
    for (const auto &k : KEYS) {
        EXPECT_EQ(from_terminal(k.bytes), std::string("[") + k.action + "] ") << k.action;
        EXPECT_STREQ(host_action_name(host_action_of(k.sc)), k.action);
    }
    for (int sc = 0; sc < SDL_NUM_SCANCODES; sc++) {
        bool host = false;
        for (const auto &k : KEYS) host = host || k.sc == sc;
        if (!host && host_action_of(SDL_Scancode(sc)) != HostAction::NONE)
            ADD_FAILURE() << SDL_GetScancodeName(SDL_Scancode(sc)) << " works the host";
    }
}

// Where a terminal sends the bytes of another key, it can only type that
// other key: these are the differences the two screens keep.
struct Apart {
    std::string name;
    SDL_Scancode sc;
    uint16_t mod;
    std::string window, bytes, terminal;
};
// The keypad's keys: a digit with Num Lock, the key they double as without.
struct Pad {
    SDL_Scancode sc;
    char digit;
    int scan, main_scan; // its own scan code, and that of the main key typing its digit
    const char *without; // what xterm sends without Num Lock
    const char *grey;    // and what that is taken for
};
const Pad PAD[] = {
    {SDL_SCANCODE_KP_1, '1', 0x4F, 0x02, "\x1b[F", "E0/4F "},
    {SDL_SCANCODE_KP_2, '2', 0x50, 0x03, "\x1b[B", "E0/50 "},
    {SDL_SCANCODE_KP_3, '3', 0x51, 0x04, "\x1b[6~", "E0/51 "},
    {SDL_SCANCODE_KP_4, '4', 0x4B, 0x05, "\x1b[D", "E0/4B "},
    {SDL_SCANCODE_KP_5, '5', 0x4C, 0x06, "\x1b[E", ""}, // nothing the PC has
    {SDL_SCANCODE_KP_6, '6', 0x4D, 0x07, "\x1b[C", "E0/4D "},
    {SDL_SCANCODE_KP_7, '7', 0x47, 0x08, "\x1b[H", "E0/47 "},
    {SDL_SCANCODE_KP_8, '8', 0x48, 0x09, "\x1b[A", "E0/48 "},
    {SDL_SCANCODE_KP_9, '9', 0x49, 0x0A, "\x1b[5~", "E0/49 "},
    {SDL_SCANCODE_KP_0, '0', 0x52, 0x0B, "\x1b[2~", "E0/52 "},
    {SDL_SCANCODE_KP_PERIOD, '.', 0x53, 0x34, "\x1b[3~", "E0/53 "},
};

std::vector<Apart> all_apart() {
    std::vector<Apart> v = {
        {"keypad * is the main *", SDL_SCANCODE_KP_MULTIPLY, KMOD_NUM, "2A/37 ", "*", "2A/09 "},
        {"keypad - is the main -", SDL_SCANCODE_KP_MINUS, KMOD_NUM, "2D/4A ", "-", "2D/0C "},
        {"keypad + is the main +", SDL_SCANCODE_KP_PLUS, KMOD_NUM, "2B/4E ", "+", "2B/0D "},
        {"Ctrl-H is Backspace", SDL_SCANCODE_H, KMOD_LCTRL, "08/23 ", "\x08", "08/0E "},
        {"Ctrl-I is Tab", SDL_SCANCODE_I, KMOD_LCTRL, "09/17 ", "\t", "09/0F "},
        {"Ctrl-J is Enter", SDL_SCANCODE_J, KMOD_LCTRL, "0A/24 ", "\n", "0D/1C "},
        {"Ctrl-M is Enter", SDL_SCANCODE_M, KMOD_LCTRL, "0D/32 ", "\r", "0D/1C "},
        {"Ctrl-[ is ESC", SDL_SCANCODE_LEFTBRACKET, KMOD_LCTRL, "1B/1A ", "\x1b", "1B/01 "},
        {"Ctrl-Space is Ctrl-2", SDL_SCANCODE_SPACE, KMOD_LCTRL, "00/39 ", std::string(1, '\0'),
         "00/03 "},
        {"the 102nd key is the main \\", SDL_SCANCODE_NONUSBACKSLASH, 0, "5C/56 ", "\\", "5C/2B "},
    };
    for (const Pad &p : PAD) {
        std::string key = std::string("keypad ") + p.digit;
        v.push_back({key + " with Num Lock is the main one", p.sc, KMOD_NUM,
                     show(p.digit, p.scan) + " ", std::string(1, p.digit),
                     show(p.digit, p.main_scan) + " "});
        v.push_back({key + " without Num Lock is its grey key", p.sc, 0, show(0, p.scan) + " ",
                     p.without, p.grey});
    }
    return v;
}

TEST(KeyTable, WhatATerminalCannotTellApart) {
    for (const Apart &c : all_apart()) {
        EXPECT_EQ(from_window(c.sc, c.mod), c.window) << c.name;
        EXPECT_EQ(from_terminal(c.bytes), c.terminal) << c.name;
    }
}

// Every key the window translates is in one of the tables above, so a key
// added to one screen cannot go unchecked against the other.
TEST(KeyTable, EveryWindowKeyIsCovered) {
    std::set<int> covered;
    for (int sc = 0; sc < SDL_NUM_SCANCODES; sc++)
        if (host_action_of(SDL_Scancode(sc)) != HostAction::NONE) covered.insert(sc);
    for (const Row &r : all_rows()) covered.insert(r.sc);
    for (const Apart &a : all_apart()) covered.insert(a.sc);
    for (int sc = 0; sc < SDL_NUM_SCANCODES; sc++) {
        BiosKey k;
        if (key_translate(SDL_Scancode(sc), 0, k) && !covered.count(sc))
            ADD_FAILURE() << SDL_GetScancodeName(SDL_Scancode(sc)) << " is in no table";
    }
}

} // namespace
