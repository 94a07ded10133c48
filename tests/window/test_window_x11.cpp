// The window on a real X server: what a person sees, F12, ESC and closing.
#include "capture.h"
#include "decode.h"
#include "test_picture.h"
#include "x11_session.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

size_t count(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

TEST(WindowX11, ShowsTheFrameCapturesAndSendsEscape) {
    ASSERT_TRUE(have_programs({"Xvfb", "xdotool", "import"}))
        << "Xvfb, xdotool and ImageMagick are needed (scripts/setup.sh installs them)";
    Xvfb x;
    ASSERT_TRUE(x.ok()) << "Xvfb did not start on " << x.display();
    std::string dir = make_temp_dir(), out = dir + "/probe.out";
    Child probe({WINDOW_PROBE}, {"DISPLAY=" + x.display()}, dir, out);
    std::string id = find_window(x, probe.id(), PATIENCE_S);
    ASSERT_FALSE(id.empty()) << read_text(out);

    uint8_t frame[64000], dac[768], rgb[768];
    test_picture(frame, dac);
    dac_to_rgb(dac, 0xFF, rgb);
    // Letterboxed at 4:3 whatever the window's shape (scales of 2 and more, where
    // the centre of a frame pixel is never on its neighbour; inside the screen,
    // which a screenshot clips to).
    for (const char *size : {"", "1000 600", "700 850"}) {
        if (*size) x.run("xdotool windowsize --sync " + id + " " + size);
        int bad = -1;
        wait_until(
            [&] { return (bad = window_mismatches(x, id, dir + "/shot.png", frame, rgb)) == 0; },
            PATIENCE_S);
        EXPECT_EQ(bad, 0) << "window size '" << size << "': pixels unlike the frame in " << dir
                          << "/shot.png";
    }

    x.run("xdotool windowfocus --sync " + id + " key F12");
    Decoded cap;
    EXPECT_TRUE(wait_until([&] { return decode_png_file(dir + "/capture-0001.png", cap); }, PATIENCE_S));
    EXPECT_EQ(cap.mode, "P");
    EXPECT_EQ(cap.pixels, std::vector<uint8_t>(frame, frame + 64000));
    EXPECT_EQ(cap.palette, std::vector<uint8_t>(rgb, rgb + 768));

    x.run("xdotool key Escape");
    EXPECT_TRUE(wait_until([&] { return count(read_text(out), "key 27 1 0") == 1; }, PATIENCE_S));
    x.run(std::string(WM_CLOSE) + " " + id);
    EXPECT_TRUE(wait_until([&] { return count(read_text(out), "key 27 1 0") == 2; }, PATIENCE_S));
    std::string events = read_text(out);
    EXPECT_EQ(count(events, "key 27 1 1"), 2u) << events;
    EXPECT_EQ(count(events, "key 0 88"), 0u) << "F12 reached the system:\n" << events;
    probe.close_input();
    EXPECT_EQ(probe.wait(PATIENCE_S), 0) << read_text(out);
}

} // namespace
