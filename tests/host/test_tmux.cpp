// The terminal front end as a person sees it: textdemo in a tmux pane.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "cp437.h"
#include "shell_quote.h"
#include "term_model.h"
#include "textdemo.h"
#include "tmux_session.h"

namespace {

std::string run(const std::string &cmd) { return shell_output(cmd); }
std::string slurp(const std::string &path) { return file_text(path); }

class TmuxDemo : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(run("command -v tmux").empty())
            << "tmux is needed (scripts/setup.sh installs it)";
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
        tmux_ = "tmux -u -S " + dir_ + "/tmux" + std::to_string(servers_++) + ".sock -f /dev/null ";
    }
    void TearDown() override {
        if (tmux_.empty()) return;
        run(tmux_ + "kill-server 2>/dev/null");
        run("rm -rf " + dir_);
    }
    void start(const std::string &arg = "", const std::string &program = TEXTDEMO,
               const std::string &env = "TOVRA_SCREEN=auto") {
        std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY TERM=tmux-256color LANG=C.UTF-8 " +
                          env + " sh " + dir_ + "/wrap.sh " + shell_quote(program) + " " + arg;
        run(tmux_ + "new-session -d -x 100 -y 30 -s demo " + shell_quote(cmd));
    }
    std::string capture() { return run(tmux_ + "capture-pane -p -e -N -t demo"); }
    std::string plain() { return run(tmux_ + "capture-pane -p -t demo"); }
    std::string pane(const char *fmt) {
        std::string s = run(tmux_ + "display -p -t demo '" + fmt + "'");
        return s.substr(0, s.find('\n'));
    }
    void keys(const std::string &k) { run(tmux_ + "send-keys -t demo " + k); }
    // Wrapped lines joined, as a person reads them.
    bool shows(const std::string &text) {
        return run(tmux_ + "capture-pane -p -J -t demo").find(text) != std::string::npos;
    }
    bool running_page() { return shows("Teclas:"); }
    std::string demo_pid() {
        std::string pid;
        eventually(
            [&] { return !(pid = descendant_running(pane("#{pane_pid}"), TEXTDEMO)).empty(); });
        return pid;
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
    // The page is read once it is all written: "Teclas:" may come before
    // the last rows on a loaded host. What is still wrong then is a fault.
    std::vector<std::vector<Cell>> rows;
    auto wrong_cells = [&](bool report) {
        int wrong = 0;
        for (int r = 0; r < DEMO_ROWS; r++)
            for (int c = 0; c < DEMO_COLS; c++) {
                bool there = size_t(r) < rows.size() && size_t(c) < rows[r].size();
                Cell got = there ? rows[r][c] : Cell{};
                uint8_t ch = demo_char(c, r), attr = demo_attr(c, r);
                bool ok = there && got.glyph == cp437_glyph(ch) &&
                          got.fg == ansi_of_pc(attr & 15) && got.bg == ansi_of_pc((attr >> 4) & 7);
                if (!ok && wrong++ < 5 && report)
                    ADD_FAILURE() << "cell " << c << "," << r << " char " << int(ch) << " attr "
                                  << int(attr) << ": glyph U+" << std::hex << int(got.glyph)
                                  << std::dec << " fg " << got.fg << " bg " << got.bg;
            }
        return wrong;
    };
    eventually([&] { return rows = parse_capture(capture()), wrong_cells(false) == 0; });
    EXPECT_EQ(wrong_cells(true), 0);
}

// The page lists the character byte of each key, oldest first: E0 for the arrow, 61 for a, 00 for
// F1, which has no character, and 0D for Enter.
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
        // Ctrl-C is typed into the pane as a person would, while SIGTERM goes to the program's own
        // pid, past the wrapper. The exit codes expected are 130 and 143.
        if (sig == SIGINT)
            keys("C-c");
        else
            run("kill -TERM " + demo_pid());
        expect_terminal_back(128 + sig);
        next_server();
    }
}

// With -p the program first waits for Enter on the normal screen, and the alternate screen may
// come only with the page.
TEST_F(TmuxDemo, TerminalUntouchedUntilThePageChanges) {
    start("-p");
    ASSERT_TRUE(eventually([&] { return shows("Pulse Intro"); })) << plain();
    EXPECT_EQ(pane("#{alternate_on}"), "0");
    keys("Enter");
    ASSERT_TRUE(eventually([&] { return running_page(); })) << plain();
    EXPECT_EQ(pane("#{alternate_on}"), "1");
}

// Below 80 x 25 a part of the page would hide some states without a word:
// the terminal says what it needs instead, and nothing of the page; back at
// a size that holds it, the page is whole again.
// The screen's words as one line: the terminal wraps them at its width.
std::string joined(const std::string &screen) {
    std::string out;
    for (char c : screen) {
        char d = c == '\n' ? ' ' : c;
        if (d != ' ' || (!out.empty() && out.back() != ' ')) out += d;
    }
    return out;
}

TEST_F(TmuxDemo, SmallTerminalSaysWhatItNeedsInsteadOfAPartOfThePage) {
    start();
    ASSERT_TRUE(eventually([&] { return running_page(); })) << plain();
    struct Size {
        int cols, rows;
        const char *says;
    } sizes[] = {
        {60, 12, "(ahora 60 x 12)"}, {79, 25, "(ahora 79 x 25)"}, {80, 24, "(ahora 80 x 24)"}};
    for (const Size &z : sizes) {
        SCOPED_TRACE(z.says);
        run(tmux_ + "resize-window -t demo -x " + std::to_string(z.cols) + " -y " +
            std::to_string(z.rows));
        ASSERT_TRUE(eventually([&] { return joined(plain()).find(z.says) != std::string::npos; }))
            << plain();
        EXPECT_TRUE(shows("amplíe el terminal")) << plain();
        EXPECT_FALSE(running_page()) << "a part of the page: " << plain();
    }
    run(tmux_ + "resize-window -t demo -x 100 -y 30");
    EXPECT_TRUE(eventually([&] { return !shows("amplíe el terminal (ahora") && running_page(); }))
        << plain();
}

// The colour a cell shows: a blank shows its background, a full block its
// foreground; either, where chafa draws one colour with another symbol.
Rgb shown_colour(const Cell &c, bool fore) {
    // A 24-bit colour is kept as text such as "255;0;0" and wins over the palette index, which
    // counts only when that text is empty.
    const std::string &rgb = fore ? c.fg_rgb : c.bg_rgb;
    int index = fore ? c.fg : c.bg;
    if (!rgb.empty()) {
        int r, g, b;
        sscanf(rgb.c_str(), "%d;%d;%d", &r, &g, &b);
        return {r, g, b};
    }
    // A negative index means no palette colour. The value returned for it lies far outside 0 to
    // 255, so that it comes near no colour a test asks for.
    return index >= 0 ? xterm256(index) : Rgb{-999, -999, -999};
}
Rgb shown_colour(const Cell &c) { return shown_colour(c, c.glyph != U' '); }

TEST_F(TmuxDemo, GraphicFrameInSymbolsWithANoteWhenThereIsNoWindow) {
    struct {
        const char *env, *note;
        bool direct; // 24-bit colour; 256 colours where the terminal says only those
    } cases[] = {
        // In a row of 100 beside the panel's hint, the note's short form.
        {"TOVRA_SCREEN=auto", "Sin pantalla gráfica.  Panel: amplíe", false},
        // Pinned to X11, which cannot open without DISPLAY: SDL's other
        // drivers may open a window that nobody sees.
        {"TOVRA_SCREEN=window SDL_VIDEODRIVER=x11", "No se pudo abrir la ventana.  Panel: amplíe",
         false},
        {"TOVRA_SCREEN=terminal COLORTERM=truecolor", "TOVRA_SCREEN=terminal.  Panel: amplíe",
         true},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.env);
        start("", GRAPHDEMO, c.env);
        ASSERT_TRUE(eventually([&] { return shows(c.note); })) << plain();
        EXPECT_EQ(pane("#{alternate_on}"), "1");
        // 100 x 29 cells leave room for 77 columns and 29 rows at 4:3 (a
        // cell is taken as twice as high as wide); the note may come before
        // the first frame does.
        // A loaded host may show the frame half written: read it once it is
        // whole, from its first row to its last, the note below it.
        std::vector<std::vector<Cell>> rows;
        auto red = [&](const Cell &cell) { return distance(shown_colour(cell), {255, 0, 0}) < 60; };
        auto green = [&](const Cell &cell) {
            return distance(shown_colour(cell), {0, 255, 0}) < 60;
        };
        auto whole = [&] {
            if (rows.size() < 30u || rows[29].empty() || rows[29][0].glyph != char32_t(c.note[0]))
                return false;
            for (int r : {0, 28})
                if (rows[r].size() < 77u || !red(rows[r][0]) || !red(rows[r][37]) ||
                    !green(rows[r][40]) || !green(rows[r][76]))
                    return false;
            return true;
        };
        eventually([&] { return rows = parse_capture(capture()), whole(); });
        ASSERT_GE(rows.size(), 30u) << plain();
        for (int r : {0, 28}) {
            SCOPED_TRACE(r);
            ASSERT_GE(rows[r].size(), 77u) << plain();
            EXPECT_TRUE(red(rows[r][0]));
            EXPECT_TRUE(red(rows[r][37]));
            EXPECT_TRUE(green(rows[r][40]));
            EXPECT_TRUE(green(rows[r][76]));
            EXPECT_EQ(rows[r].size() > 77 ? rows[r][77].bg_rgb + std::to_string(rows[r][77].bg)
                                          : "-1",
                      "-1")
                << "nothing drawn right of the picture";
            EXPECT_EQ(!rows[r][0].fg_rgb.empty() || !rows[r][0].bg_rgb.empty(), c.direct);
        }
        EXPECT_EQ(rows[29].size() > 0 ? rows[29][0].glyph : U' ', c.note[0])
            << "note on the last row";
        keys("Escape");
        expect_terminal_back(0);
        next_server();
    }
}

// A resized terminal gets the picture laid out afresh: 60 x 19 cells above
// the note hold 51 columns at 4:3; the note row, too narrow for the why and
// the panel's hint, has the hint.
TEST_F(TmuxDemo, GraphicFrameLaidOutAfreshWhenTheTerminalIsResized) {
    start("", GRAPHDEMO, "TOVRA_SCREEN=terminal COLORTERM=truecolor");
    auto green = [](const Cell &c) { return distance(shown_colour(c), {0, 255, 0}) < 60; };
    std::vector<std::vector<Cell>> rows;
    ASSERT_TRUE(eventually([&] {
        rows = parse_capture(capture());
        return rows.size() >= 30u && rows[0].size() >= 77u && green(rows[0][76]);
    })) << plain();
    run(tmux_ + "resize-window -t demo -x 60 -y 20");
    ASSERT_TRUE(eventually([&] {
        rows = parse_capture(capture());
        return rows.size() >= 20u && rows[0].size() >= 51u && green(rows[0][50]) &&
               rows[0].size() <= 51u && rows[19].size() > 0 &&
               rows[19][0].glyph == U'P' && // the panel's hint alone
               rows[18].size() >= 51u && green(rows[18][50]) &&
               distance(shown_colour(rows[18][0]), {255, 0, 0}) < 60;
    })) << plain();
    EXPECT_TRUE(green(rows[18][50]));
    EXPECT_LT(distance(shown_colour(rows[18][0]), {255, 0, 0}), 60);
    run(tmux_ + "resize-window -t demo -x 100 -y 30"); // as before, for stty's sake
    EXPECT_TRUE(eventually([&] {
        rows = parse_capture(capture());
        return rows.size() >= 30u && rows[0].size() >= 77u && green(rows[0][76]);
    })) << plain();
    keys("Escape");
    expect_terminal_back(0);
}

// TOVRA_TERM_PICTURE forces a way of drawing; an unknown value is named and
// the terminal decides, as with no setting.
TEST_F(TmuxDemo, UnknownPictureSettingIsNamedAndIgnored) {
    start("2>" + dir_ + "/err", GRAPHDEMO, "TOVRA_SCREEN=terminal TOVRA_TERM_PICTURE=pixels");
    ASSERT_TRUE(eventually([&] { return shows("TOVRA_SCREEN=terminal"); })) << plain();
    ASSERT_TRUE(eventually([&] {
        std::vector<std::vector<Cell>> rows = parse_capture(capture());
        return rows.size() > 1 && !rows[0].empty() &&
               distance(shown_colour(rows[0][0]), {255, 0, 0}) < 60;
    })) << plain();
    EXPECT_NE(slurp(dir_ + "/err")
                  .find("TOVRA: TOVRA_TERM_PICTURE=pixels no vale (auto, sixel, "
                        "kitty, symbols); se usa auto."),
              std::string::npos)
        << slurp(dir_ + "/err");
    keys("Escape");
    expect_terminal_back(0);
}

} // namespace
