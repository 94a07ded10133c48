/*
 * Checks that captured PNG images, once decoded again, hold the pixels, palette and text that went
 * into them. Random pages and frames come from generators with fixed seeds, so a failure repeats.
 * The panel tests compare the left part with the text page or the doubled frame, and the right
 * part with cells_render's output or the panel's own row text. The last tests cover capture_write:
 * the file name it picks and the reason it gives on failure.
 */
#include "capture.h"
#include "decode.h"
#include "panel_read.h"
#include "snapshot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <sys/stat.h>

namespace {

TEST(Capture, WidensSixBitComponents) {
    // The expected values are the six bits shifted up by two, with the top two bits repeated
    // below: 16 gives 64 + 1 = 65, and 63 gives 252 + 3 = 255, so full intensity stays full.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 4}, {16, 65}, {32, 130}, {62, 251}, {63, 255}};
    for (auto c : cases) EXPECT_EQ(dac_widen(uint8_t(c.first)), c.second) << c.first;
}

class FrameCapture : public ::testing::TestWithParam<uint8_t> {};

// Pixels stay the frame's bytes; the palette shows what each byte looks like.
TEST_P(FrameCapture, IsTheFrameThroughTheDac) {
    uint8_t mask = GetParam();
    // The mask doubles as the seed, giving each case its own repeatable data.
    std::mt19937 rng(mask);
    std::vector<uint8_t> frame(64000);
    uint8_t dac[768];
    for (auto &p : frame) p = uint8_t(rng());
    for (auto &c : dac) c = uint8_t(rng() % 64);
    Decoded d;
    ASSERT_TRUE(decode_png(capture_frame_png(frame.data(), dac, mask), d));
    EXPECT_EQ(d.mode, "P");
    EXPECT_EQ(d.width, 320);
    EXPECT_EQ(d.height, 200);
    EXPECT_EQ(d.pixels, frame);
    // Stops here on a wrong size, because the loop below indexes all 768 bytes.
    ASSERT_EQ(d.palette.size(), 768u);
    // The mask is applied to the index before the DAC lookup: with mask 0x0F, entry 0x25 must show
    // DAC colour 5, and with mask 0 every entry shows colour 0.
    for (int i = 0; i < 256; i++)
        for (int c = 0; c < 3; c++)
            ASSERT_EQ(d.palette[i * 3 + c], dac_widen(dac[(i & mask) * 3 + c])) << i;
}

INSTANTIATE_TEST_SUITE_P(Masks, FrameCapture, ::testing::Values(0xFF, 0x0F, 0x00),
                         [](const auto &info) { return "mask" + std::to_string(info.param); });

// Glyphs chosen so that each row tells its left pixels from its right ones.
Font test_font() {
    Font font{};
    // The sum wraps at 256: code 219 in row 3 is 219 + 51 = 270, stored as 14.
    for (int code = 0; code < 256; code++)
        for (int row = 0; row < 16; row++) font.glyph[code][row] = uint8_t(code + row * 17);
    return font;
}

void expect_cell(const std::vector<uint8_t> &pixels, const Font &font, int col, int row, uint8_t ch,
                 uint8_t fg, uint8_t bg) {
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 8; x++) {
            // Bit 0x80 is the leftmost pixel of a glyph row.
            bool on = font.glyph[ch][y] & (0x80 >> x);
            ASSERT_EQ(pixels[(row * 16 + y) * TEXT_W + col * 8 + x], on ? fg : bg)
                << "cell " << col << "," << row << " pixel " << x << "," << y;
        }
}

TEST(Capture, TextPageIsDrawnWithTheFontInTheSixteenColours) {
    Font font = test_font();
    uint8_t page[4000];
    for (int i = 0; i < 2000; i++) page[i * 2] = ' ', page[i * 2 + 1] = 0x07;
    struct Cell {
        // fg is the low four bits of attr and bg the three bits above them. 0x1E gives 14 on 1;
        // 0x9C gives 12 on 1, not 9, because the top bit takes no part in the background. The
        // cells include the first and last of the page, to catch a wrong stride or offset.
        int col, row;
        uint8_t ch, attr, fg, bg;
    } cells[] = {{3, 2, 'A', 0x1E, 14, 1},
                 {0, 0, 219, 0x70, 0, 7},
                 {79, 24, 13, 0x4F, 15, 4},
                 {40, 12, 0xB1, 0x9C, 12, 1},
                 {1, 0, 0, 0x07, 7, 0}};
    for (Cell c : cells)
        page[(c.row * 80 + c.col) * 2] = c.ch, page[(c.row * 80 + c.col) * 2 + 1] = c.attr;
    Decoded d;
    ASSERT_TRUE(decode_png(capture_text_png(page, font), d));
    ASSERT_EQ(d.mode, "P");
    ASSERT_EQ(d.width, TEXT_W);
    ASSERT_EQ(d.height, TEXT_H);
    ASSERT_GE(d.palette.size(), 48u);
    // Sixteen colours of three bytes make the 48.
    EXPECT_EQ(std::vector<uint8_t>(d.palette.begin(), d.palette.begin() + 48),
              std::vector<uint8_t>(TEXT_RGB, TEXT_RGB + 48));
    for (Cell c : cells) expect_cell(d.pixels, font, c.col, c.row, c.ch, c.fg, c.bg);
    // The neighbour of the 'A' at 3,2 must still be a plain blank, so a glyph drawn too wide is
    // caught.
    expect_cell(d.pixels, font, 4, 2, ' ', 7, 0);
}

// A panel of every colour, a blank row and accented text.
PanelText test_panel() {
    PanelText p;
    // The attribute wraps at 256 and so varies both ink and background from row to row: row 7
    // gives 7 * 37 + 1 = 260, stored as 4.
    for (int r = 0; r < PANEL_ROWS; r++)
        if (r != 3) p.put(r, r % 5, "fila " + std::to_string(r) + " señal ñ", uint8_t(r * 37 + 1));
    p.put(24, 30, "buzón", 0x4F);
    return p;
}

const uint8_t *rgb_at(const Decoded &d, int x, int y) { return &d.pixels[(y * d.width + x) * 3]; }

void expect_panel_beside(const Decoded &d, const PanelText &panel, const Font &font) {
    // Holds colour numbers, not RGB; each one times 3 is an offset into TEXT_RGB.
    std::vector<uint8_t> cells(PANEL_W * PANEL_H);
    cells_render(panel.cells, PANEL_COLS, PANEL_ROWS, font, cells.data(), PANEL_W);
    for (int y = 0; y < PANEL_H; y++)
        for (int x = 0; x < PANEL_W; x++)
            ASSERT_EQ(memcmp(rgb_at(d, TEXT_W + x, y), TEXT_RGB + cells[y * PANEL_W + x] * 3, 3), 0)
                << "panel pixel " << x << "," << y;
}

TEST(CaptureWithPanel, TextPageThenPanelInTheTextColours) {
    Font font = test_font();
    VideoSnapshot v;
    v.mode = MODE_TEXT;
    std::mt19937 rng(7);
    for (auto &b : v.text) b = uint8_t(rng());
    PanelText panel = test_panel();
    Decoded d;
    ASSERT_TRUE(decode_png(capture_panel_png(v, panel, font), d));
    ASSERT_EQ(d.mode, "RGB");
    ASSERT_EQ(d.width, WITH_PANEL_W);
    ASSERT_EQ(d.height, WITH_PANEL_H);
    std::vector<uint8_t> text(TEXT_W * TEXT_H);
    text_render(v.text, font, text.data());
    for (int y = 0; y < TEXT_H; y++)
        for (int x = 0; x < TEXT_W; x++)
            ASSERT_EQ(memcmp(rgb_at(d, x, y), TEXT_RGB + text[y * TEXT_W + x] * 3, 3), 0)
                << "page pixel " << x << "," << y;
    expect_panel_beside(d, panel, font);
}

TEST(CaptureWithPanel, FrameDoubledThroughTheDacThenPanel) {
    Font font = test_font();
    VideoSnapshot v;
    v.mode = MODE_GRAPHIC;
    // A mask that drops the top bit makes a capture that ignores it fail: frame byte 200 must show
    // DAC colour 72.
    v.mask = 0x7F;
    std::mt19937 rng(9);
    for (auto &b : v.frame) b = uint8_t(rng());
    for (auto &c : v.dac) c = uint8_t(rng() % 64);
    PanelText panel = test_panel();
    Decoded d;
    ASSERT_TRUE(decode_png(capture_panel_png(v, panel, font), d));
    ASSERT_EQ(d.width, WITH_PANEL_W);
    for (int y = 0; y < TEXT_H; y++)
        for (int x = 0; x < TEXT_W; x++) {
            // Each frame pixel covers a 2 by 2 square, so capture pixel 5,3 comes from frame pixel
            // 2,1.
            int i = v.frame[(y / 2) * FRAME_W + x / 2] & v.mask;
            for (int c = 0; c < 3; c++)
                ASSERT_EQ(rgb_at(d, x, y)[c], dac_widen(v.dac[i * 3 + c])) << x << "," << y;
        }
    expect_panel_beside(d, panel, font);
}

// What a person reads in the capture is what the panel held, accents and all.
TEST(CaptureWithPanel, PanelReadsBackThroughTheConsoleFont) {
    Font font;
    std::string why;
    ASSERT_TRUE(font_load(FONT_PATH, font, why)) << why;
    PanelText panel = test_panel();
    // The double space inside must survive the reading, while the trailing one must not show up in
    // the row text.
    panel.put(1, 0, "\u25BAprincipal  semáforo mutex ", 0x0E);
    VideoSnapshot v;
    Decoded d;
    ASSERT_TRUE(decode_png(capture_panel_png(v, panel, font), d));
    std::vector<std::string> rows = panel_read(d, font);
    ASSERT_EQ(rows.size(), size_t(PANEL_ROWS));
    for (int r = 0; r < PANEL_ROWS; r++) EXPECT_EQ(rows[r], panel.row_text(r)) << "row " << r;
    // Three bytes, because U+25BA takes that many in UTF-8.
    EXPECT_EQ(rows[1].substr(0, 3), "\u25BA");
}

std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Names already taken are never written again; the first free number is used.
TEST(Capture, NumbersFilesWithoutOverwriting) {
    // Each pair is the set of numbers already on disk and the number expected next. Gaps are
    // filled: with only 2 taken the answer is 1, and with 1, 2, 3 and 5 it is 4.
    const std::pair<std::set<int>, int> cases[] = {
        {{}, 1}, {{1}, 2}, {{1, 2}, 3}, {{2}, 1}, {{1, 2, 3, 5}, 4}};
    const std::vector<uint8_t> png = {1, 2, 3};
    for (auto &c : cases) {
        std::string dir = make_temp_dir();
        for (int n : c.first) {
            char name[64];
            snprintf(name, sizeof name, "%s/capture-%04d.png", dir.c_str(), n);
            std::ofstream(name) << "old";
        }
        std::string why, path = capture_write(dir, png, why);
        char want[64];
        snprintf(want, sizeof want, "%s/capture-%04d.png", dir.c_str(), c.second);
        EXPECT_EQ(path, want) << why;
        EXPECT_EQ(read_file(path), "\x01\x02\x03");
        // Old files must keep their contents; they are then deleted so that the directory is empty
        // when it is removed.
        for (int n : c.first) {
            snprintf(want, sizeof want, "%s/capture-%04d.png", dir.c_str(), n);
            EXPECT_EQ(read_file(want), "old");
            std::remove(want);
        }
        std::remove(path.c_str());
        std::remove(dir.c_str());
    }
}

TEST(Capture, ReportsWhatCannotBeWritten) {
    std::string why;
    EXPECT_EQ(capture_write("/nonexistent/dir", {1}, why), "");
    EXPECT_NE(why.find("/nonexistent/dir/capture-0001.png"), std::string::npos) << why;
    // Cleared so that the second failure has to supply its own reason.
    why.clear();
    std::string dir = make_temp_dir();
    // Empty image data counts as a failure even in a writable directory.
    EXPECT_EQ(capture_write(dir, {}, why), "");
    EXPECT_FALSE(why.empty());
    std::remove(dir.c_str());
}

} // namespace
