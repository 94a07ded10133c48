// The terminal front end as a person sees it: textdemo in a tmux pane.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "cp437.h"
#include "textdemo.h"

namespace {

std::string run(const std::string &cmd) {
    std::string out;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

std::string slurp(const std::string &path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Polls, for a loaded CI machine: generous, and never a fixed sleep.
bool eventually(const std::function<bool()> &cond, int seconds = 30) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return cond();
}

struct Cell {
    char32_t glyph = U' ';
    int fg = -1, bg = -1;       // ANSI colour numbers 0-15, -1 the terminal's default
    std::string fg_rgb, bg_rgb; // 24-bit colours as "r;g;b", when set so
};

struct Sgr {
    int fg = -1, bg = -1;
    bool bold = false;
    std::string fg_rgb, bg_rgb;
};

void apply_sgr(const std::vector<int> &p, Sgr &st) {
    int &fg = st.fg, &bg = st.bg;
    bool &bold = st.bold;
    for (size_t i = 0; i < p.size(); i++) {
        int v = p[i];
        if (v == 0)
            fg = bg = -1, bold = false;
        else if (v == 1)
            bold = true;
        else if (v == 22)
            bold = false;
        else if (v >= 30 && v <= 37)
            fg = v - 30;
        else if (v >= 90 && v <= 97)
            fg = v - 90 + 8;
        else if (v == 39)
            fg = -1;
        else if (v >= 40 && v <= 47)
            bg = v - 40;
        else if (v >= 100 && v <= 107)
            bg = v - 100 + 8;
        else if (v == 49)
            bg = -1;
        else if ((v == 38 || v == 48) && i + 2 < p.size() && p[i + 1] == 5) {
            (v == 38 ? fg : bg) = p[i + 2];
            i += 2;
        } else if ((v == 38 || v == 48) && i + 4 < p.size() && p[i + 1] == 2) {
            (v == 38 ? st.fg_rgb : st.bg_rgb) = std::to_string(p[i + 2]) + ";" +
                                                std::to_string(p[i + 3]) + ";" +
                                                std::to_string(p[i + 4]);
            i += 4;
        }
    }
}

// capture-pane -e output as cells: glyphs with the colours in force.
std::vector<std::vector<Cell>> parse_capture(const std::string &text) {
    std::vector<std::vector<Cell>> rows(1);
    Sgr st;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = text[i];
        if (c == '\n') {
            rows.emplace_back();
            i++;
        } else if (c == 0x1b && i + 1 < text.size() && text[i + 1] == '[') {
            size_t end = text.find_first_of("ABCDHJKmfhl", i + 2);
            if (end == std::string::npos) break;
            if (text[end] == 'm') {
                std::vector<int> p;
                std::stringstream ss(text.substr(i + 2, end - i - 2));
                std::string num;
                while (std::getline(ss, num, ';')) p.push_back(num.empty() ? 0 : std::stoi(num));
                if (p.empty()) p.push_back(0);
                apply_sgr(p, st);
            }
            i = end + 1;
        } else {
            int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            char32_t g = len == 1 ? c : c & (0xFF >> (len + 1));
            for (int k = 1; k < len && i + k < text.size(); k++)
                g = (g << 6) | (text[i + k] & 0x3F);
            int fg = (st.bold && st.fg >= 0 && st.fg < 8) ? st.fg + 8 : st.fg;
            rows.back().push_back({g, fg, st.bg, st.fg_rgb, st.bg_rgb});
            i += size_t(len);
        }
    }
    return rows;
}

// The PC's colour numbers as ANSI ones (PC 1 is blue, ANSI 1 is red).
int ansi_of_pc(int c) {
    static const int MAP[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return MAP[c & 7] + (c & 8);
}

class TmuxDemo : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(run("command -v tmux").empty()) << "tmux is needed (scripts/setup.sh installs it)";
        char tmpl[] = "/tmp/tovra_tmux_XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        dir_ = tmpl;
        next_server();
        // SIGINT is ignored by the wrapper shell alone: the program sets its own.
        std::ofstream(dir_ + "/wrap.sh") << "trap '' INT\n"
                                         << "stty -a > " << dir_ << "/before\n"
                                         << "\"$@\"\n"
                                         << "echo $? > " << dir_ << "/rc\n"
                                         << "stty -a > " << dir_ << "/after\n"
                                         << "echo FIN\n"
                                         << "exec sleep 600\n";
    }
    // A server of its own for each run: one being killed may still hold the
    // old socket when the next run starts, and take that run down with it.
    void next_server() {
        if (!tmux_.empty()) run(tmux_ + "kill-server 2>/dev/null");
        tmux_ = "tmux -u -L tovra" + std::to_string(getpid()) + "_" + std::to_string(servers_++) +
                " -f /dev/null ";
    }
    void TearDown() override {
        if (tmux_.empty()) return;
        run(tmux_ + "kill-server 2>/dev/null");
        run("rm -rf " + dir_);
    }
    void start(const std::string &arg = "", const std::string &program = TEXTDEMO,
               const std::string &env = "TOVRA_SCREEN=auto") {
        std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY TERM=tmux-256color LANG=C.UTF-8 " +
                          env + " sh " + dir_ + "/wrap.sh " + program + " " + arg;
        run(tmux_ + "new-session -d -x 100 -y 30 -s demo \"" + cmd + "\"");
    }
    std::string capture() { return run(tmux_ + "capture-pane -p -e -N -t demo"); }
    std::string plain() { return run(tmux_ + "capture-pane -p -t demo"); }
    std::string pane(const char *fmt) {
        std::string s = run(tmux_ + "display -p -t demo '" + fmt + "'");
        return s.substr(0, s.find('\n'));
    }
    void keys(const std::string &k) { run(tmux_ + "send-keys -t demo " + k); }
    bool shows(const std::string &text) { return plain().find(text) != std::string::npos; }
    bool running_page() { return shows("Teclas:"); }
    std::string demo_pid() {
        std::string shell = pane("#{pane_pid}");
        std::string kids = slurp("/proc/" + shell + "/task/" + shell + "/children");
        return kids.substr(0, kids.find(' '));
    }
    void expect_terminal_back(int rc) {
        ASSERT_TRUE(eventually([&] { return shows("FIN"); })) << plain();
        EXPECT_EQ(std::stoi(slurp(dir_ + "/rc")), rc);
        EXPECT_EQ(slurp(dir_ + "/before"), slurp(dir_ + "/after"));
        EXPECT_FALSE(slurp(dir_ + "/after").empty());
        EXPECT_EQ(pane("#{cursor_flag}"), "1") << "cursor visible again";
        EXPECT_EQ(pane("#{alternate_on}"), "0") << "back on the normal screen";
    }
    std::string dir_, tmux_;
    int servers_ = 0;
};

TEST_F(TmuxDemo, PageShowsEveryGlyphInItsColours) {
    start();
    ASSERT_TRUE(eventually([&] { return running_page(); })) << plain();
    EXPECT_EQ(pane("#{alternate_on}"), "1");
    EXPECT_EQ(pane("#{cursor_flag}"), "0");
    std::vector<std::vector<Cell>> rows = parse_capture(capture());
    ASSERT_GE(rows.size(), size_t(DEMO_ROWS));
    int wrong = 0;
    for (int r = 0; r < DEMO_ROWS; r++) {
        ASSERT_GE(rows[r].size(), size_t(DEMO_COLS)) << "row " << r;
        for (int c = 0; c < DEMO_COLS; c++) {
            const Cell &got = rows[r][c];
            uint8_t ch = demo_char(c, r), attr = demo_attr(c, r);
            bool ok = got.glyph == cp437_glyph(ch) && got.fg == ansi_of_pc(attr & 15) &&
                      got.bg == ansi_of_pc((attr >> 4) & 7);
            if (!ok && wrong++ < 5)
                ADD_FAILURE() << "cell " << c << "," << r << " char " << int(ch) << " attr "
                              << int(attr) << ": glyph U+" << std::hex << int(got.glyph) << std::dec
                              << " fg " << got.fg << " bg " << got.bg;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(TmuxDemo, KeysArriveAsTheBiosStoresThemAndEscEnds) {
    start();
    ASSERT_TRUE(eventually([&] { return running_page(); })) << plain();
    keys("Up");
    ASSERT_TRUE(eventually([&] { return shows("Teclas: E0"); })) << plain();
    keys("a F1 Enter");
    ASSERT_TRUE(eventually([&] { return shows("Teclas: E0 61 00 0D"); })) << plain();
    keys("Escape");
    expect_terminal_back(0);
}

TEST_F(TmuxDemo, TerminalGivenBackAfterSigtermAndSigint) {
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        start();
        ASSERT_TRUE(eventually([&] { return running_page(); })) << plain();
        if (sig == SIGINT)
            keys("C-c");
        else
            run("kill -TERM " + demo_pid());
        expect_terminal_back(128 + sig);
        next_server();
    }
}

TEST_F(TmuxDemo, TerminalUntouchedUntilThePageChanges) {
    start("-p");
    ASSERT_TRUE(eventually([&] { return shows("Pulse Intro"); })) << plain();
    EXPECT_EQ(pane("#{alternate_on}"), "0");
    keys("Enter");
    ASSERT_TRUE(eventually([&] { return running_page(); })) << plain();
    EXPECT_EQ(pane("#{alternate_on}"), "1");
}

TEST_F(TmuxDemo, SmallTerminalShowsWhatFitsAndAHint) {
    start();
    ASSERT_TRUE(eventually([&] { return running_page(); })) << plain();
    run(tmux_ + "resize-window -t demo -x 60 -y 12");
    ASSERT_TRUE(eventually([&] { return shows("Agrande la ventana"); })) << plain();
    std::vector<std::vector<Cell>> rows = parse_capture(capture());
    ASSERT_GE(rows.size(), 12u);
    EXPECT_EQ(rows[10][59].glyph, cp437_glyph(demo_char(59, 10))) << "the page up to the hint";
    run(tmux_ + "resize-window -t demo -x 100 -y 30");
    EXPECT_TRUE(eventually([&] { return !shows("Agrande") && running_page(); })) << plain();
}

TEST_F(TmuxDemo, GraphicFrameInHalfBlocksWithANoteWhenThereIsNoWindow) {
    struct {
        const char *env, *note;
    } cases[] = {
        {"TOVRA_SCREEN=auto", "Sin pantalla grafica: la escena se dibuja en el terminal."},
        // Pinned to X11, which cannot open without DISPLAY: SDL's other
        // drivers may open a window that nobody sees.
        {"TOVRA_SCREEN=window SDL_VIDEODRIVER=x11",
         "No se pudo abrir la ventana: la escena se dibuja en el terminal."},
        {"TOVRA_SCREEN=terminal", "TOVRA_SCREEN=terminal: la escena se dibuja en el terminal."},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.env);
        start("", GRAPHDEMO, c.env);
        ASSERT_TRUE(eventually([&] { return shows(c.note); })) << plain();
        EXPECT_EQ(pane("#{alternate_on}"), "1");
        std::vector<std::vector<Cell>> rows = parse_capture(capture());
        // 100 x 29 cells leave room for 77 columns and 57 pixel rows at 4:3.
        ASSERT_GE(rows.size(), 29u);
        ASSERT_GE(rows[0].size(), 77u);
        for (int r : {0, 28}) {
            EXPECT_EQ(rows[r][0].glyph, U'▀');
            EXPECT_EQ(rows[r][0].fg_rgb, "255;0;0") << "row " << r;
            EXPECT_EQ(rows[r][76].fg_rgb, "0;255;0") << "row " << r;
        }
        EXPECT_EQ(rows[27][76].bg_rgb, "0;255;0");
        EXPECT_EQ(rows[28][76].bg_rgb, "0;0;0") << "the odd last pixel row has no lower half";
        EXPECT_EQ(rows[29].size() > 0 ? rows[29][0].glyph : U' ', c.note[0])
            << "note on the last row";
        keys("Escape");
        expect_terminal_back(0);
        next_server();
    }
}

} // namespace
