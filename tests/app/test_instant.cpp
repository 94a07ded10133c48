// One instant on the screen and the panel beside it: every F4 capture, made
// at eight times the PC's pace while the clock runs and while it is paused and
// stepped, shows the philosophers in the same states in the scene (or on the
// text page) as in the panel, and each fork held by the eater beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string_view>

#include "decode.h"
#include "machine.h"
#include "panel_read.h"
#include "scenes.h"
#include "tmux_session.h"
#include "x11_session.h"

namespace {

constexpr int CAPTURES = 40, PHILS = 5;
const char *const STATE_WORDS[3] = {"pensando", "hambriento", "comiendo"};
const char *const LABELS[3] = {"Pensando.", "Hambriento.", "Comiendo."};

std::string sh_quoted(const std::string &s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The states and fork holders of one capture, -1 where unread or free.
struct Moment {
    int state[PHILS] = {-1, -1, -1, -1, -1};
    int fork[PHILS] = {-1, -1, -1, -1, -1};
    bool operator==(const Moment &o) const {
        return std::equal(state, state + PHILS, o.state) && std::equal(fork, fork + PHILS, o.fork);
    }
    bool read() const { return std::find(state, state + PHILS, -1) == state + PHILS; }
    // Fork k lies between philosophers k and k + 1: an eater holds both his.
    void forks_of_states() {
        for (int k = 0; k < PHILS; k++)
            fork[k] = state[k] == 2 ? k : state[(k + 1) % PHILS] == 2 ? (k + 1) % PHILS : -1;
    }
};

std::ostream &operator<<(std::ostream &os, const Moment &m) {
    for (int i = 0; i < PHILS; i++) os << (m.state[i] < 0 ? "?" : STATE_WORDS[m.state[i]]) << ' ';
    os << "| forks";
    for (int k = 0; k < PHILS; k++) os << ' ' << m.fork[k] + 1;
    return os;
}

int word_state(const std::string &w) {
    for (int s = 0; s < 3; s++)
        if (w == STATE_WORDS[s]) return s;
    return -1;
}

// The panel's philosopher rows ("3 comiendo ...") and its forks row
// ("1-2:-  2-3:3 ..."), as read back from the capture's pixels.
Moment panel_moment(const std::vector<std::string> &rows) {
    Moment m;
    static const std::regex phil("^([1-5]) +(\\S+)"), fork("([1-5])-([1-5]):([1-5]|-)");
    for (const std::string &row : rows) {
        std::smatch g;
        if (std::regex_search(row, g, phil)) m.state[std::stoi(g[1]) - 1] = word_state(g[2]);
    }
    for (const std::string &row : rows) {
        if (row.find("1-2:") == std::string::npos) continue;
        for (std::sregex_iterator it(row.begin(), row.end(), fork), end; it != end; ++it)
            m.fork[std::stoi((*it)[1]) - 1] = (*it)[3] == "-" ? -1 : std::stoi((*it)[3]) - 1;
    }
    return m;
}

const Scenes &scenes() {
    static Scenes s(PICTURES);
    return s;
}

// Each scene through the table's palette, as the capture doubles it: its
// rows above the banner, one sample a frame pixel.
std::string scene_rgb(const uint8_t *frame, const uint8_t *rgb) {
    std::string out(size_t(SHOWN) * 3, '\0');
    for (int i = 0; i < SHOWN; i++)
        for (int c = 0; c < 3; c++) out[size_t(i) * 3 + c] = char(rgb[frame[i] * 3 + c]);
    return out;
}

const std::map<std::string, int> &scene_codes() {
    static std::map<std::string, int> codes = [] {
        std::map<std::string, int> m;
        const Scenes &all = scenes();
        for (int code = 0; code < SCENES; code++)
            m[scene_rgb(all.scene(code).data(), all.rgb)] = code;
        return m;
    }();
    return codes;
}

// The scene's states, where the left of the capture is one of the scenes.
Moment picture_moment(const Decoded &d) {
    Moment m;
    std::string rgb(size_t(SHOWN) * 3, '\0');
    for (int i = 0; i < SHOWN; i++) {
        const uint8_t *p = &d.pixels[(size_t(i / FRAME_W * 2) * d.width + i % FRAME_W * 2) * 3];
        for (int c = 0; c < 3; c++) rgb[size_t(i) * 3 + c] = char(p[c]);
    }
    auto it = scene_codes().find(rgb);
    if (it == scene_codes().end()) return m;
    for (int i = 0; i < PHILS; i++) m.state[i] = state_of(it->second, i);
    m.forks_of_states();
    return m;
}

// A row read back as one string a cell, for columns to line up.
std::vector<std::string> cells_of(const std::string &utf8) {
    std::vector<std::string> cells;
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80 || cells.empty())
            cells.emplace_back(1, char(c));
        else
            cells.back() += char(c);
    return cells;
}

std::string cells_at(const std::vector<std::string> &cells, size_t col, size_t n) {
    std::string s;
    for (size_t i = col; i < col + n && i < cells.size(); i++) s += cells[i];
    return s;
}

// The text page's labels, each on the row below its "filosofo N".
Moment page_moment(const std::vector<std::string> &rows) {
    Moment m;
    for (size_t r = 0; r + 1 < rows.size(); r++) {
        std::vector<std::string> here = cells_of(rows[r]), below = cells_of(rows[r + 1]);
        for (int i = 0; i < PHILS; i++) {
            std::string caption = "filosofo " + std::to_string(i + 1);
            for (size_t col = 0; col + caption.size() <= here.size(); col++) {
                if (cells_at(here, col, caption.size()) != caption) continue;
                for (int s = 0; s < 3; s++)
                    if (cells_at(below, col, strlen(LABELS[s])) == LABELS[s]) m.state[i] = s;
            }
        }
    }
    m.forks_of_states();
    return m;
}

struct Case {
    const char *name;
    bool window, paused;
};
const Case CASES[] = {
    {"WindowRunning", true, false},
    {"WindowPaused", true, true},
    {"TextRunning", false, false},
    {"TextPaused", false, true},
};

class OneInstant : public ::testing::TestWithParam<Case> {
  protected:
    void SetUp() override {
        pc_timer_manual(true); // this process only composes scenes
        dir = make_temp_dir();
        std::string why;
        ASSERT_TRUE(font_load(FONT_PATH, font, why)) << why;
        const Case &c = GetParam();
        std::string env = std::string("TOVRA_SPEED=8 TOVRA_CAPTURE_DIR=") + sh_quoted(dir) +
                          (c.paused ? " TOVRA_PAUSE=1" : "");
        if (c.window) {
            ASSERT_TRUE(x.ok()) << "Xvfb did not start on " << x.display();
            std::vector<std::string> vars = {"DISPLAY=" + x.display(), "TOVRA_SCREEN=auto",
                                             "TOVRA_SPEED=8", "TOVRA_CAPTURE_DIR=" + dir};
            if (c.paused) vars.push_back("TOVRA_PAUSE=1");
            demo.reset(new Child({PROG}, vars, dir, dir + "/out"));
            id = find_window(x, demo->id(), PATIENCE_S);
            ASSERT_FALSE(id.empty()) << read_text(dir + "/out");
        } else {
            tmux.reset(new TmuxSession);
            tmux->start("cd " + sh_quoted(PICTURES) + " && env " + env + " " + sh_quoted(PROG) +
                            " -t",
                        120, 30);
            ASSERT_TRUE(eventually([&] { return tmux->shows("F9 panel"); })) << tmux->plain();
        }
    }
    void keys(const std::string &k) {
        if (GetParam().window)
            x.run("xdotool windowfocus --sync " + id + " key " + k);
        else
            tmux->keys(k);
    }
    void TearDown() override {
        if (demo) {
            keys("Escape");
            EXPECT_EQ(demo->wait(PATIENCE_S), 0) << read_text(dir + "/out");
        }
        if (tmux) {
            tmux->keys("Escape");
            EXPECT_TRUE(tmux->ended()) << tmux->plain();
        }
    }
    // F4 and what its capture shows on the screen and in the panel.
    bool capture(Moment &screen, Moment &panel) {
        char name[32];
        snprintf(name, sizeof name, "/capture-%04d.png", ++shots);
        keys("F4");
        Decoded d;
        if (!wait_until([&] { return decode_png_file(dir + name, d); }, PATIENCE_S)) return false;
        last = dir + name;
        if (d.mode != "RGB" || d.width != WITH_PANEL_W || d.height != WITH_PANEL_H) return false;
        panel = panel_moment(panel_read(d, font));
        screen = GetParam().window ? picture_moment(d)
                                   : page_moment(cells_read(d, font, 0, TEXT_COLS, TEXT_ROWS));
        return true;
    }
    Xvfb x;
    std::unique_ptr<Child> demo;
    std::unique_ptr<TmuxSession> tmux;
    std::string dir, id, last;
    Font font{};
    int shots = 0;
};

TEST_P(OneInstant, EveryCaptureShowsTheSameStatesOnScreenAndPanel) {
    const Case &c = GetParam();
    Moment screen, panel;
    // Until the philosophers have sat down: the first captures may come
    // before the scene is drawn or the panel has heard of them.
    ASSERT_TRUE(wait_until(
        [&] {
            if (c.paused) keys("F6");
            return capture(screen, panel) && screen.read() && panel.read();
        },
        PATIENCE_S))
        << last;
    std::set<std::string> seen;
    for (int i = 0; i < CAPTURES; i++) {
        SCOPED_TRACE("capture " + std::to_string(i + 1) + ": " + last);
        if (c.paused) keys("F6 F6 F6");
        ASSERT_TRUE(capture(screen, panel)) << last;
        ASSERT_TRUE(screen.read()) << "the screen shows no state of the five: " << last;
        EXPECT_EQ(panel, screen) << "panel: " << panel << "\nscreen: " << screen;
        std::ostringstream s;
        s << screen;
        seen.insert(s.str());
    }
    EXPECT_GE(seen.size(), 3u) << "the states hardly changed: the captures compared little";
}

INSTANTIATE_TEST_SUITE_P(Displays, OneInstant, ::testing::ValuesIn(CASES),
                         [](const auto &i) { return std::string(i.param.name); });

} // namespace
