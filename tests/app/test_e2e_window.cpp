// The picture display end to end, in a real window on Xvfb: the scene the
// program shows is the table with the five sprites of some state of the five
// philosophers, composed by our own blitters; it changes as they change; ESC
// and closing the window end the program cleanly. Paused, the panel beside
// it shows the kernel as the run's trace has it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <unistd.h>

#include "decode.h"
#include "display.h"
#include "layout.h"
#include "machine.h"
#include "panel_kernel.h"
#include "panel_read.h"
#include "pcx.h"
#include "scenes.h"
#include "shell_quote.h"
#include "tmux_session.h"
#include "x11_session.h"

namespace {

const Scenes &scenes() {
    static Scenes s(PICTURES);
    return s;
}

class PictureDisplay : public ::testing::Test {
  protected:
    void SetUp() override {
        pc_timer_manual(true); // this process only composes scenes; it needs no ticks
        ASSERT_TRUE(have_programs({"Xvfb", "xdotool", "import"}))
            << "Xvfb, xdotool and ImageMagick are needed (scripts/setup.sh installs them)";
        ASSERT_TRUE(x.ok()) << "Xvfb did not start on " << x.display();
        dir = make_temp_dir();
        out = dir + "/out";
        demo.reset(new Child(
            {PROG}, {"DISPLAY=" + x.display(), "TOVRA_SCREEN=auto", "TOVRA_CAPTURE_DIR=" + dir},
            dir, out));
        id = find_window(x, demo->id(), PATIENCE_S);
        ASSERT_FALSE(id.empty()) << read_text(out);
    }
    // F12 and the capture it writes, as the virtual PC's frame.
    bool capture(Decoded &cap) {
        std::string path = dir + "/capture-" +
                           std::string(4 - std::to_string(shots + 1).size(), '0') +
                           std::to_string(shots + 1) + ".png";
        x.run("xdotool windowfocus --sync " + id + " key F12");
        if (!wait_until([&] { return decode_png_file(path, cap); }, PATIENCE_S)) return false;
        last = path;
        return ++shots, true;
    }
    Xvfb x;
    std::string dir, out, id, last;
    std::unique_ptr<Child> demo;
    int shots = 0;
};

TEST_F(PictureDisplay, ShowsTheSceneAsStatesChangeAndEndsOnEsc) {
    const Scenes &all = scenes();
    const std::vector<uint8_t> palette(all.rgb, all.rgb + 768);
    Decoded cap;
    // Start-up changes the mode before it sets the palette and draws, so the
    // first captures may be black: the scene is asked for once it is there.
    auto scene = [&] { return cap.palette == palette ? all.find(cap.pixels.data()) : -1; };
    ASSERT_TRUE(wait_until([&] { return capture(cap) && scene() >= 0; }, 60))
        << "no scene of the five philosophers in " << last << "\n"
        << read_text(out);
    // From then on every capture is a scene, and the scene follows the states.
    std::set<int> seen{scene()};
    bool captured = true;
    wait_until(
        [&] {
            if (!(captured = capture(cap)) || scene() < 0) return true;
            seen.insert(scene());
            return seen.size() >= 3;
        },
        120);
    ASSERT_TRUE(captured) << read_text(out);
    ASSERT_EQ(cap.mode, "P");
    EXPECT_EQ(cap.palette, palette);
    ASSERT_GE(scene(), 0) << "the frame in " << last << " is no scene of the five philosophers";
    EXPECT_GE(seen.size(), 3u) << "the scene did not change with the states";
    // The banner has come in along the bottom rows.
    int banner = 0;
    for (size_t p = 190 * 320; p < cap.pixels.size(); p++) banner += cap.pixels[p] != 0;
    EXPECT_GT(banner, 0);
    shell_output("mkdir -p " + shell_quote(SHOTS) + " && cp " + shell_quote(last) + " " +
                 shell_quote(SHOTS "/graphic-" BUILD ".png"));

    // What the display server shows is the frame through the palette: a real
    // screenshot taken between two captures equals one of them. The clock is
    // paused (F5) so that the scene stands however loaded the host; ESC still
    // ends the run.
    x.run("xdotool windowfocus --sync " + id + " key F5");
    int bad = -1;
    for (int tries = 0; tries < 20 && bad != 0; tries++) {
        Decoded before, shot, after;
        ASSERT_TRUE(capture(before));
        bad = window_mismatches(x, id, dir + "/shot.png", before.pixels.data(), all.rgb, 189);
        ASSERT_TRUE(capture(after));
        if (bad != 0 && decode_png_file(dir + "/shot.png", shot))
            bad = std::min(bad, screenshot_mismatches(shot, after.pixels.data(), all.rgb, 189));
    }
    EXPECT_EQ(bad, 0) << "the window does not show the frame (" << dir << "/shot.png)";
    shell_output("cp " + shell_quote(dir + "/shot.png") + " " +
                 shell_quote(SHOTS "/window-" BUILD ".png"));

    x.run("xdotool windowfocus --sync " + id + " key Escape");
    EXPECT_EQ(demo->wait(PATIENCE_S), 0) << read_text(out);
}

// Paused after some single ticks, nothing moves: the window shows the scene
// of an F12 capture beside the panel, and the panel of an F4 capture, read
// back glyph by glyph, is the kernel that the same run's trace rebuilds.
TEST(PausedWindow, ThePanelIsTheKernelOfTheTraceBesideTheScene) {
    pc_timer_manual(true);
    Xvfb x;
    ASSERT_TRUE(x.ok()) << "Xvfb did not start on " << x.display();
    std::string dir = make_temp_dir(), out = dir + "/out", trace = dir + "/trace.json";
    Child demo({PROG},
               {"DISPLAY=" + x.display(), "TOVRA_SCREEN=auto", "TOVRA_CAPTURE_DIR=" + dir,
                "TOVRA_PAUSE=1", "TOVRA_TRACE=" + trace},
               dir, out);
    std::string id = find_window(x, demo.id(), PATIENCE_S);
    ASSERT_FALSE(id.empty()) << read_text(out);
    const int TICKS = 30;
    for (int i = 0; i < TICKS; i++) x.run("xdotool windowfocus --sync " + id + " key F6");
    // The trace is written with the panel's model: once it has the last tick,
    // so does the panel.
    ASSERT_TRUE(wait_until(
        [&] { return kernel_from_trace(KERNEL_STATE, trace).clock_ms == TICKS * 55; }, PATIENCE_S))
        << kernel_from_trace(KERNEL_STATE, trace) << read_text(out);
    x.run("xdotool windowfocus --sync " + id + " key F4 F12");
    Decoded with_panel, frame;
    ASSERT_TRUE(
        wait_until([&] { return decode_png_file(dir + "/capture-0002.png", frame); }, PATIENCE_S))
        << read_text(out);
    ASSERT_TRUE(decode_png_file(dir + "/capture-0001.png", with_panel));
    Font font;
    std::string why;
    ASSERT_TRUE(font_load(FONT_PATH, font, why)) << why;
    Panel panel{panel_read(with_panel, font)};
    for (std::string &row : panel.rows) row = trimmed(row);
    Kernel traced = kernel_from_trace(KERNEL_STATE, trace);
    EXPECT_TRUE(panel.paused());
    EXPECT_EQ(panel.ticks(), TICKS);
    EXPECT_EQ(panel.kernel(), traced) << "panel:\n" << panel.kernel() << "trace:\n" << traced;
    // Nothing moves while paused, so the window must show this very frame.
    const Scenes &all = scenes();
    ASSERT_EQ(frame.mode, "P");
    EXPECT_GE(all.find(frame.pixels.data()), 0) << "no scene of the five philosophers";
    EXPECT_TRUE(wait_until(
        [&] {
            return window_mismatches(x, id, dir + "/shot.png", frame.pixels.data(), all.rgb) == 0;
        },
        PATIENCE_S))
        << "the window does not show the frame beside the panel (" << dir << "/shot.png)";
    x.run("xdotool windowfocus --sync " + id + " key Escape");
    EXPECT_EQ(demo.wait(PATIENCE_S), 0) << read_text(out);
}

// The window's width and height, as the X server has them.
std::pair<int, int> window_size(const Xvfb &x, const std::string &id) {
    std::string g = x.run("xdotool getwindowgeometry --shell " + id);
    int w = 0, h = 0;
    size_t at = g.find("WIDTH="), ht = g.find("HEIGHT=");
    if (at != std::string::npos) w = atoi(g.c_str() + at + 6);
    if (ht != std::string::npos) h = atoi(g.c_str() + ht + 7);
    return {w, h};
}

// F9 takes the panel away and the window's width with it, so that the scene
// fills the window with no bars; F9 again brings both back. Paused, so that
// the screenshots show the one frame F12 captured.
TEST(PausedWindow, F9FitsTheWindowToWhatItShows) {
    pc_timer_manual(true);
    Xvfb x;
    ASSERT_TRUE(x.ok()) << "Xvfb did not start on " << x.display();
    std::string dir = make_temp_dir(), out = dir + "/out";
    Child demo({PROG},
               {"DISPLAY=" + x.display(), "TOVRA_SCREEN=auto", "TOVRA_CAPTURE_DIR=" + dir,
                "TOVRA_PAUSE=1"},
               dir, out);
    std::string id = find_window(x, demo.id(), PATIENCE_S);
    ASSERT_FALSE(id.empty()) << read_text(out);
    x.run("xdotool windowfocus --sync " + id + " key F12");
    Decoded frame;
    ASSERT_TRUE(
        wait_until([&] { return decode_png_file(dir + "/capture-0001.png", frame); }, PATIENCE_S))
        << read_text(out);
    const Scenes &all = scenes();
    ASSERT_GE(all.find(frame.pixels.data()), 0) << "no scene of the five philosophers";
    const int height = window_size(x, id).second;
    ASSERT_GT(height, 0);
    for (bool panel : {false, true}) {
        SCOPED_TRACE(panel ? "F9 again: the panel back" : "F9: the panel away");
        x.run("xdotool windowfocus --sync " + id + " key F9");
        std::pair<int, int> size;
        EXPECT_TRUE(wait_until(
            [&] {
                size = window_size(x, id);
                return size.first == window_fit_width(height, panel) && size.second == height &&
                       window_mismatches(x, id, dir + "/shot.png", frame.pixels.data(), all.rgb,
                                         200, panel) == 0;
            },
            PATIENCE_S))
            << "the window is " << size.first << " x " << size.second << ", not "
            << window_fit_width(height, panel) << " x " << height << " showing the frame (" << dir
            << "/shot.png)";
    }
    x.run("xdotool windowfocus --sync " + id + " key Escape");
    EXPECT_EQ(demo.wait(PATIENCE_S), 0) << read_text(out);
}

TEST_F(PictureDisplay, ClosingTheWindowEndsTheProgram) {
    x.run(shell_quote(WM_CLOSE) + " " + id);
    EXPECT_EQ(demo->wait(PATIENCE_S), 0) << read_text(out);
    EXPECT_EQ(read_text(out), "");
}

} // namespace
