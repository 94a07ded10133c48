// The picture display in a terminal, end to end: in tmux at 80 x 25 in
// symbols, each philosopher's state and each seat's number can be read from
// the cells alone; in
// Debian's xterm over sixel and in kitty, the window shows the frame through
// the palette, and nothing of it stays once the terminal is given back.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <set>

#include "read_numbers.h"
#include "read_states.h"
#include "scenes.h"
#include "shell_quote.h"
#include "termpic.h"
#include "tmux_session.h"
#include "x11_session.h"

namespace {

const Scenes &scenes() {
    static Scenes s(PICTURES);
    return s;
}

std::string capture_path(const std::string &dir, int n) {
    char name[32];
    snprintf(name, sizeof name, "/capture-%04d.png", n);
    return dir + name;
}

// F12's captures, the frame the front end showed at that look.
class Captures {
  public:
    Captures(std::string dir, std::function<void()> press) : dir_(dir), press_(press) {}
    static constexpr int NONE = -2;
    // The scene of the next capture, -1 when it shows none of the scenes,
    // NONE when no capture came.
    int next() {
        press_();
        Decoded d;
        std::string path = capture_path(dir_, ++count_);
        if (!wait_until([&] { return decode_png_file(path, d); }, PATIENCE_S)) return NONE;
        const Scenes &all = scenes();
        bool ours =
            d.pixels.size() == 64000 && d.palette == std::vector<uint8_t>(all.rgb, all.rgb + 768);
        frame_ = d.pixels;
        return ours ? all.find(d.pixels.data()) : -1;
    }
    const std::vector<uint8_t> &frame() const { return frame_; }

  private:
    std::string dir_;
    std::function<void()> press_;
    int count_ = 0;
    std::vector<uint8_t> frame_;
};

GlyphCell glyph_cell(const Cell &c) {
    auto colour = [](const std::string &rgb, int index) {
        Rgb v{-999, -999, -999};
        if (!rgb.empty())
            sscanf(rgb.c_str(), "%d;%d;%d", &v.r, &v.g, &v.b);
        else if (index >= 0)
            v = xterm256(index);
        return v;
    };
    return {c.glyph, colour(c.fg_rgb, c.fg), colour(c.bg_rgb, c.bg)};
}

Shown shown(const Cell &c) {
    GlyphCell g = glyph_cell(c);
    if (g.glyph == U' ') return {g.bg, g.bg};
    if (g.glyph == U'\u2588') return {g.fg, g.fg};
    return {g.fg, g.bg};
}

class TermSymbols : public ::testing::TestWithParam<const char *> {};

// Between two captures of the same scene, the cells tmux holds are read as a
// person reads them; the scene changes on its own, and a reading is taken
// only where it stood still, until three scenes have been read that show
// each of the three states.
TEST_P(TermSymbols, EachStateReadFromTheCellsAt80x25) {
    TmuxSession tmux;
    tmux.start(std::string("cd ") + tmux.dir() + " && " + GetParam() +
                   " TOVRA_SCREEN=terminal TOVRA_CAPTURE_DIR=" + tmux.dir() + " " +
                   shell_quote(PROG),
               80, 25);
    ASSERT_TRUE(eventually([&] { return tmux.pane("#{alternate_on}") == "1"; })) << tmux.plain();
    Captures caps(tmux.dir(), [&] { tmux.keys("F12"); });
    // 80 x 24 cells above the note; tmux reports no pixels, so a cell is
    // taken as twice as high as wide.
    const int cols = 64, rows = 24;
    std::set<int> read, states;
    std::string last;
    // A capture taken before the program has set the scene's palette is no
    // scene yet (a slower host, or an emulated one, takes it there): only a
    // run where none ever is fails.
    bool captured = false;
    wait_until(
        [&] {
            int a = caps.next();
            Screen s = parse_capture(tmux.capture());
            int b = caps.next();
            if (a < 0 || b < 0) return false;
            captured = true;
            if (a != b || s.size() < size_t(rows)) return false;
            std::string got, want;
            for (int phil = 0; phil < 5; phil++) {
                auto at = [&](int c, int r) {
                    return size_t(c) < s[size_t(r)].size() ? shown(s[size_t(r)][size_t(c)])
                                                           : Shown{};
                };
                got += char('0' + read_state(scenes(), phil, cols, rows, at));
                want += char('0' + state_of(a, phil));
            }
            if (got == want) {
                read.insert(a);
                states.insert(want.begin(), want.end());
            } else {
                last = "scene " + want + " read as " + got;
            }
            return read.size() >= 3 && states.size() == 3;
        },
        120);
    EXPECT_TRUE(captured) << "F12 gave no scene of the five philosophers";
    EXPECT_TRUE(read.size() >= 3 && states.size() == 3)
        << "scenes read right: " << read.size() << ", states among them: " << states.size()
        << "; last wrong: " << last << "\n"
        << tmux.plain();
    tmux.keys("Escape");
    EXPECT_TRUE(tmux.ended());
}

// The seat numbers are the table's and never covered: once the picture is
// whole, the cells over each card read its number.
TEST_P(TermSymbols, SeatNumbersReadFromTheCellsAt80x25) {
    TmuxSession tmux;
    tmux.start(std::string("cd ") + tmux.dir() + " && " + GetParam() + " TOVRA_SCREEN=terminal " +
                   shell_quote(PROG),
               80, 25);
    ASSERT_TRUE(eventually([&] { return tmux.pane("#{alternate_on}") == "1"; })) << tmux.plain();
    const std::vector<SeatNumber> cards = seat_numbers(scenes().scene(0).data(), scenes().dac);
    ASSERT_EQ(cards.size(), 5u);
    const int cols = 64, rows = 24;
    std::string read;
    bool all = wait_until(
        [&] {
            Screen s = parse_capture(tmux.capture());
            if (s.size() < size_t(rows)) return false;
            read.clear();
            for (const SeatNumber &card : cards) {
                int n = read_number_in_cells(card.card, cols, rows, [&](int c, int r) {
                    return size_t(c) < s[size_t(r)].size() ? glyph_cell(s[size_t(r)][size_t(c)])
                                                           : GlyphCell{};
                });
                read += std::to_string(n) +
                        (n == card.number ? " " : "(not " + std::to_string(card.number) + ") ");
            }
            return read.find("not") == std::string::npos;
        },
        PATIENCE_S);
    EXPECT_TRUE(all) << "numbers read: " << read << "\n" << tmux.plain();
    tmux.keys("Escape");
    EXPECT_TRUE(tmux.ended());
}

// tmux gives 256 colours unless told that the terminal behind it has more.
INSTANTIATE_TEST_SUITE_P(Colours, TermSymbols, ::testing::Values("", "COLORTERM=truecolor"),
                         [](const ::testing::TestParamInfo<const char *> &i) {
                             return std::string(*i.param ? "Direct" : "Indexed240");
                         });

// A terminal that shows pixels, on Xvfb: Debian's xterm as a VT340 with 256
// colour registers, asked for sixel (it does not say that it takes them);
// kitty, which says so itself, drawing in software.
struct PixelTerminal {
    const char *name;
    std::vector<std::string> argv; // the terminal, before the command it runs
    std::string env;               // for the program
    PictureKind kind;
};
void PrintTo(const PixelTerminal &t, std::ostream *os) { *os << t.name; }

const PixelTerminal PIXEL_TERMINALS[] = {
    {"XtermSixel",
     {"xterm", "-ti", "vt340", "-xrm", "XTerm*decTerminalID: vt340", "-xrm",
      "XTerm*numColorRegisters: 256", "-fa", "Monospace", "-fs", "11", "-geometry", "80x25+0+0",
      "-e"},
     "TOVRA_TERM_PICTURE=sixel",
     PictureKind::SIXEL},
    {"Kitty",
     {"kitty", "--config", "NONE", "-o", "initial_window_width=80c", "-o",
      "initial_window_height=25c", "-o", "remember_window_size=no"},
     "",
     PictureKind::KITTY},
};

class PixelTerminals : public ::testing::TestWithParam<PixelTerminal> {
  protected:
    void SetUp() override {
        pc_timer_manual(true); // this process only composes scenes; it needs no ticks
        scenes();
        ASSERT_TRUE(have_programs({"Xvfb", GetParam().argv[0], "xdotool", "import"}))
            << "Xvfb, " << GetParam().argv[0]
            << ", xdotool and ImageMagick are needed (scripts/setup.sh installs them)";
        ASSERT_TRUE(x.ok()) << "Xvfb did not start on " << x.display();
        dir = make_temp_dir();
        // The terminal's size as the program sees it (asked of standard
        // input, the terminal, as the output goes to a file), then the program; the
        // shell stays for the look after the end. Each file is written aside
        // and renamed, so that a look at it finds all of it or nothing: a look
        // on a loaded machine once found "25" of "25 80 640 400".
        std::ofstream(dir + "/run.sh")
            << "python3 -c 'import fcntl, struct, termios; print(*struct.unpack(\"4H\", "
               "fcntl.ioctl(0, termios.TIOCGWINSZ, bytes(8))))' > "
            << dir << "/size.part && mv " << dir << "/size.part " << dir << "/size\n"
            << "cd " << dir << " && TOVRA_PAUSE=1 TOVRA_SCREEN=terminal " << GetParam().env
            << " TOVRA_CAPTURE_DIR=" << dir << " " << shell_quote(PROG) << "\n"
            << "echo $? > " << dir << "/rc.part && mv " << dir << "/rc.part " << dir << "/rc\n"
            << "exec sleep 600\n";
        std::vector<std::string> argv = GetParam().argv;
        argv.insert(argv.end(), {"sh", dir + "/run.sh"});
        term.reset(new Child(argv, {"DISPLAY=" + x.display(), "LIBGL_ALWAYS_SOFTWARE=1"}, dir,
                             dir + "/out"));
        id = find_window(x, term->id(), PATIENCE_S);
        ASSERT_FALSE(id.empty()) << read_text(dir + "/out");
    }
    void TearDown() override {
        if (term) term->wait(0);
    }
    void keys(const std::string &k) { x.run("xdotool windowfocus --sync " + id + " key " + k); }
    bool shot(Decoded &d) {
        x.run("import -window " + id + " " + shell_quote("PNG24:" + dir + "/shot.png"));
        return decode_png_file(dir + "/shot.png", d) && d.mode == "RGB";
    }
    Xvfb x;
    std::string dir, id;
    std::unique_ptr<Child> term;
};

// The fraction of picture pixels that show the frame's colour (each picture
// pixel the frame pixel at its centre), at the best of a few offsets of the
// picture in the window (xterm's inner border).
double matching(const Decoded &shot, const PictureLayout &l, const std::vector<uint8_t> &frame) {
    const uint8_t *rgb = scenes().rgb;
    double best = 0;
    for (int oy = 0; oy <= 4; oy++)
        for (int ox = 0; ox <= 4; ox++) {
            long good = 0;
            for (int y = 0; y < l.height && oy + y < shot.height; y++)
                for (int x = 0; x < l.width && ox + x < shot.width; x++) {
                    const uint8_t *got = &shot.pixels[(size_t(oy + y) * shot.width + ox + x) * 3];
                    const uint8_t *want =
                        rgb + frame[size_t((2 * y + 1) * 200 / (2 * l.height) * 320 +
                                           (2 * x + 1) * 320 / (2 * l.width))] *
                                  3;
                    int d = 0;
                    for (int k = 0; k < 3; k++) d = std::max(d, std::abs(got[k] - want[k]));
                    good += d <= 6;
                }
            best = std::max(best, double(good) / (double(l.width) * l.height));
        }
    return best;
}

TEST_P(PixelTerminals, TheWindowShowsTheFrameAndNothingOfItAfterwards) {
    Captures caps(dir, [&] { keys("F12"); });
    std::string size;
    ASSERT_TRUE(wait_until([&] { return !(size = read_text(dir + "/size")).empty(); }, PATIENCE_S));
    int rows = 0, cols = 0, xpixels = 0, ypixels = 0;
    sscanf(size.c_str(), "%d %d %d %d", &rows, &cols, &xpixels, &ypixels);
    ASSERT_EQ(cols, 80) << size;
    ASSERT_GT(xpixels, 0) << "the terminal reports no pixels: " << size;
    // Where the program places the picture: above the note, in cells of the
    // size the terminal reports.
    PictureLayout l =
        picture_layout(GetParam().kind, cols, rows - 1, {xpixels / cols, ypixels / rows});
    double best = 0;
    Decoded d;
    // The clock is paused (TOVRA_PAUSE=1), so the scene stands until the
    // terminal has drawn it, however slowly a loaded host lets it; until the
    // frame is one of the scenes, ticks move it on.
    std::string forty_ticks;
    for (int i = 0; i < 40; i++) forty_ticks += "F6 ";
    wait_until(
        [&] {
            int a = caps.next();
            std::vector<uint8_t> frame = caps.frame();
            bool got = shot(d);
            int b = caps.next();
            if (a == Captures::NONE || b == Captures::NONE) return true;
            if (a < 0) keys(forty_ticks);
            if (a < 0 || a != b || !got) return false;
            best = std::max(best, matching(d, l, frame));
            return best >= 0.99;
        },
        120);
    EXPECT_GE(best, 0.99) << "the window does not show the frame (" << dir << "/shot.png)";
    shell_output("mkdir -p " + shell_quote(SHOTS) + " && cp " + shell_quote(dir + "/shot.png") +
                 " " + shell_quote(SHOTS "/" + std::string(GetParam().name) + "-" BUILD ".png"));

    keys("Escape");
    ASSERT_TRUE(wait_until([&] { return !read_text(dir + "/rc").empty(); }, PATIENCE_S));
    EXPECT_EQ(read_text(dir + "/rc"), "0\n");
    // Below the shell's first lines, the window is its background alone.
    Decoded after;
    int left = -1;
    wait_until(
        [&] {
            if (!shot(after)) return false;
            const uint8_t *bg = &after.pixels[after.pixels.size() - 3];
            left = 0;
            for (int y = after.height / 4; y < after.height; y++)
                for (int x = 0; x < after.width; x++)
                    left += memcmp(&after.pixels[(size_t(y) * after.width + x) * 3], bg, 3) != 0;
            return left == 0;
        },
        PATIENCE_S);
    EXPECT_EQ(left, 0) << "pixels of the picture left on the normal screen (" << dir
                       << "/shot.png)";
}

INSTANTIATE_TEST_SUITE_P(Terminals, PixelTerminals, ::testing::ValuesIn(PIXEL_TERMINALS),
                         [](const ::testing::TestParamInfo<PixelTerminal> &i) {
                             return std::string(i.param.name);
                         });

} // namespace
