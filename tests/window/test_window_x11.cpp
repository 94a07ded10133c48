// The window on a real X server: what a person sees, F12, ESC and closing.
#include "capture.h"
#include "decode.h"
#include "test_picture.h"
#include "x11_session.h"

#include <gtest/gtest.h>

#include "shell_quote.h"
#include <cstdio>
#include <memory>

namespace {

size_t count(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

// The probe's window on a fresh X server, showing the test picture.
class WindowX11 : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(have_programs({"Xvfb", "xdotool", "import"}))
            << "Xvfb, xdotool and ImageMagick are needed (scripts/setup.sh installs them)";
        x = std::make_unique<Xvfb>();
        ASSERT_TRUE(x->ok()) << "Xvfb did not start on " << x->display();
        dir = make_temp_dir(), out = dir + "/probe.out", shot = dir + "/shot.png";
        probe =
            std::make_unique<Child>(std::vector<std::string>{WINDOW_PROBE},
                                    std::vector<std::string>{"DISPLAY=" + x->display()}, dir, out);
        id = find_window(*x, probe->id(), PATIENCE_S);
        ASSERT_FALSE(id.empty()) << read_text(out);
        test_picture(frame, dac);
        dac_to_rgb(dac, 0xFF, rgb);
    }
    // Waits until the window shows `frame`; the pixels still unlike it.
    int mismatches_after_wait() {
        int bad = -1;
        wait_until([&] { return (bad = window_mismatches(*x, id, shot, frame, rgb)) == 0; },
                   PATIENCE_S);
        return bad;
    }
    void expect_probe_ends() {
        probe->close_input();
        EXPECT_EQ(probe->wait(PATIENCE_S), 0) << read_text(out);
    }

    std::unique_ptr<Xvfb> x;
    std::unique_ptr<Child> probe;
    std::string dir, out, shot, id;
    uint8_t frame[64000], dac[768], rgb[768];
};

TEST_F(WindowX11, ShowsTheFrameCapturesAndSendsEscape) {
    // At 4:3 beside the panel whatever the window's shape (scales of 2 and
    // more, where the centre of a frame pixel is never on its neighbour;
    // inside the screen, which a screenshot clips to).
    for (const char *size : {"", "1200 500", "1000 780"}) {
        if (*size) x->run("xdotool windowsize --sync " + id + " " + size);
        EXPECT_EQ(mismatches_after_wait(), 0)
            << "window size '" << size << "': pixels unlike the frame in " << shot;
    }

    x->run("xdotool windowfocus --sync " + id + " key F12");
    Decoded cap;
    EXPECT_TRUE(
        wait_until([&] { return decode_png_file(dir + "/capture-0001.png", cap); }, PATIENCE_S));
    EXPECT_EQ(cap.mode, "P");
    EXPECT_EQ(cap.pixels, std::vector<uint8_t>(frame, frame + 64000));
    EXPECT_EQ(cap.palette, std::vector<uint8_t>(rgb, rgb + 768));

    x->run("xdotool key Escape");
    EXPECT_TRUE(wait_until([&] { return count(read_text(out), "key 27 1 0") == 1; }, PATIENCE_S));
    x->run(shell_quote(WM_CLOSE) + " " + id);
    EXPECT_TRUE(wait_until([&] { return count(read_text(out), "key 27 1 0") == 2; }, PATIENCE_S));
    std::string events = read_text(out);
    EXPECT_EQ(count(events, "key 27 1 1"), 2u) << events;
    EXPECT_EQ(count(events, "key 0 88") + count(events, "key 0 134"), 0u)
        << "F12 reached the system:\n"
        << events;
    expect_probe_ends();
}

// The host's keys work the virtual PC from the window, once a press, and
// never reach the system; F4 saves the screen with the panel beside it.
TEST_F(WindowX11, HostKeysWorkTheMachineAndNeverReachTheSystem) {
    ASSERT_EQ(mismatches_after_wait(), 0) << "the picture never showed: " << shot;
    x->run("xdotool windowfocus --sync " + id + " key F5 F6 F6 F7 F8 F8 F9 F4 F5 a");
    ASSERT_TRUE(wait_until([&] { return count(read_text(out), "key 97 30 0") == 1; }, PATIENCE_S))
        << read_text(out);
    std::string events = read_text(out);
    std::string clock;
    for (size_t at = events.find("clock"); at != std::string::npos;
         at = events.find("clock", at + 1))
        clock += events.substr(at, events.find('\n', at) - at) + "; ";
    EXPECT_EQ(clock, "clock pause 1; clock step 1; clock step 1; clock speed 0.5; clock speed 1; "
                     "clock speed 2; clock pause 0; ");
    EXPECT_EQ(count(events, "key "), 2u) << "only the a, pressed and released:\n" << events;
    Decoded cap;
    EXPECT_TRUE(
        wait_until([&] { return decode_png_file(dir + "/capture-0001.png", cap); }, PATIENCE_S));
    EXPECT_EQ(cap.mode, "RGB");
    EXPECT_EQ(cap.width, WITH_PANEL_W);
    expect_probe_ends();
}

// The window draws what one look's snapshot holds, and records as shown only
// that: a change written into the frame in the middle of a present stays off
// the window until the next look, which then draws it, though its rows lie
// far from the ones that started the present.
TEST_F(WindowX11, FrameWrittenDuringAPresentIsDrawnOnTheNextLook) {
    ASSERT_EQ(mismatches_after_wait(), 0) << "the picture never showed: " << shot;

    probe->write_line("midwrite");
    ASSERT_TRUE(wait_until([&] { return count(read_text(out), "written during the present") == 1; },
                           PATIENCE_S))
        << read_text(out);
    paint_rows(frame, BEFORE_LOOK);
    EXPECT_EQ(mismatches_after_wait(), 0) << "the present did not show its own snapshot: " << shot;

    probe->write_line("look");
    paint_rows(frame, DURING_PRESENT);
    EXPECT_EQ(mismatches_after_wait(), 0)
        << "the rows written during the present were never drawn: " << shot;
    expect_probe_ends();
}

} // namespace
