// A program on the virtual PC behind the real front ends: the window on Xvfb,
// and the headless screen driven from standard input.
#include "capture.h"
#include "decode.h"
#include "font.h"
#include "test_picture.h"
#include "x11_session.h"

#include "shell_quote.h"
#include <gtest/gtest.h>

namespace {

// Matches plain text anywhere, overlapping ones too, so "key 27 1" would also be found in "key 27
// 15".
size_t count(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

// Made by the same test_picture that the demo program draws from, with the 0xFF mask it writes to
// the DAC, so both sides agree without sharing memory.
struct Expected {
    uint8_t frame[64000], dac[768], rgb[768];
    Expected() {
        test_picture(frame, dac);
        dac_to_rgb(dac, 0xFF, rgb);
    }
};

// Retries until the PNG decodes, since the file may be absent or half written when first looked
// for. Indices and palette are compared apart, so a wrong colour index shows even where the
// colours look alike.
void expect_frame_capture(const std::string &path) {
    Expected e;
    Decoded cap;
    ASSERT_TRUE(wait_until([&] { return decode_png_file(path, cap); }, PATIENCE_S)) << path;
    EXPECT_EQ(cap.mode, "P");
    EXPECT_EQ(cap.pixels, std::vector<uint8_t>(e.frame, e.frame + 64000));
    EXPECT_EQ(cap.palette, std::vector<uint8_t>(e.rgb, e.rgb + 768));
}

TEST(WindowE2e, WindowShowsTheSystemsFrameAndTakesItsKeys) {
    ASSERT_TRUE(have_programs({"Xvfb", "xdotool", "import"}))
        << "Xvfb, xdotool and ImageMagick are needed (scripts/setup.sh installs them)";
    Xvfb x;
    ASSERT_TRUE(x.ok()) << "Xvfb did not start on " << x.display();
    std::string dir = make_temp_dir(), out = dir + "/demo.out";
    // With "2", mode 13h lasts for two ESCs: one typed below, the other expected from closing the
    // window.
    Child demo({GFXDEMO, "2"}, {"DISPLAY=" + x.display(), "TOVRA_SCREEN=auto"}, dir, out);
    std::string id = find_window(x, demo.id(), PATIENCE_S);
    ASSERT_FALSE(id.empty()) << read_text(out);

    Expected e;
    // Keeps the count of the last look, so the check after the wait can report it; the wait's own
    // result is not needed.
    int bad = -1;
    wait_until(
        [&] { return (bad = window_mismatches(x, id, dir + "/shot.png", e.frame, e.rgb)) == 0; },
        PATIENCE_S);
    EXPECT_EQ(bad, 0) << "pixels unlike the frame in " << dir << "/shot.png";

    // The focus must be set first, because xdotool sends keys without a window id to whichever
    // window has it.
    x.run("xdotool windowfocus --sync " + id + " key F12");
    expect_frame_capture(dir + "/capture-0001.png");
    x.run("xdotool key a Escape");
    EXPECT_TRUE(wait_until([&] { return count(read_text(out), "key 27 1") == 1; }, PATIENCE_S));
    // Only one ESC has been typed, so the program reaches mode 3 only if closing the window
    // delivers the second.
    x.run(shell_quote(WM_CLOSE) + " " + id);
    EXPECT_TRUE(wait_until([&] { return count(read_text(out), "mode 3") == 1; }, PATIENCE_S));
    EXPECT_TRUE(wait_until([&] { return find_window(x, demo.id(), 0).empty(); }, PATIENCE_S))
        << "the window stayed open in mode 3";
    std::string keys = read_text(out);
    EXPECT_EQ(count(keys, "key 27 1"), 2u) << keys;
    EXPECT_EQ(count(keys, "key 97 30"), 1u) << keys;
    // 88 is F12's raw scan code (0x58) and 134 the extended code a BIOS stores for it (0x86);
    // neither may appear.
    EXPECT_EQ(count(keys, "key 0 88") + count(keys, "key 0 134"), 0u) << "F12 reached the system:\n"
                                                                      << keys;
    // The window is gone in mode 3, so the last ESC comes through standard input and lets the
    // program return 0.
    demo.write_bytes("\x1b");
    EXPECT_EQ(demo.wait(PATIENCE_S), 0) << read_text(out);
}

// Keys as a terminal sends them; F12 captures both modes.
TEST(WindowE2e, HeadlessCapturesFromStandardInput) {
    std::string dir = make_temp_dir(), out = dir + "/demo.out";
    Child demo({GFXDEMO}, {"TOVRA_SCREEN=headless"}, dir, out);
    // The demo prints this after copying the frame, so an F12 sent now captures the finished
    // picture.
    ASSERT_TRUE(wait_until([&] { return count(read_text(out), "mode 13h") == 1; }, PATIENCE_S));
    demo.write_bytes("\x1b[24~");
    expect_frame_capture(dir + "/capture-0001.png");
    demo.write_bytes("\x1b");
    ASSERT_TRUE(wait_until([&] { return count(read_text(out), "mode 3") == 1; }, PATIENCE_S))
        << read_text(out);
    demo.write_bytes("\x1b[24~");
    Decoded cap;
    ASSERT_TRUE(
        wait_until([&] { return decode_png_file(dir + "/capture-0002.png", cap); }, PATIENCE_S))
        << read_text(out);
    demo.write_bytes("\x1b");
    EXPECT_EQ(demo.wait(PATIENCE_S), 0) << read_text(out);

    Font font;
    std::string why;
    ASSERT_TRUE(font_load(FONT_PATH, font, why)) << why;
    uint8_t page[4000];
    // An 80 x 25 page of grey blanks, a character and an attribute byte per cell; the demo's text
    // then goes over the first nine cells.
    for (int i = 0; i < 2000; i++) page[i * 2] = ' ', page[i * 2 + 1] = 0x07;
    const char text[] = "TOVRA \x01\xB1\xDB";
    // The bound leaves out the string's final null, which would otherwise colour a tenth cell.
    for (size_t i = 0; i + 1 < sizeof text; i++)
        page[i * 2] = uint8_t(text[i]), page[i * 2 + 1] = 0x1E;
    std::vector<uint8_t> want(TEXT_W * TEXT_H);
    text_render(page, font, want.data());
    EXPECT_EQ(cap.width, TEXT_W);
    EXPECT_EQ(cap.pixels, want);
    // One ESC ended each mode, and both must have reached the BIOS keyboard ring.
    EXPECT_EQ(count(read_text(out), "key 27 1"), 2u) << read_text(out);
}

} // namespace
