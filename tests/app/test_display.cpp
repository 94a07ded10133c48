// The state display in both displays, on the virtual screen memory.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "display.h"
#include "pc.h"
#include "settings.h"
#include "state.h"

namespace {

uint8_t *page() { return mk_fp(0xB800, 0); }
std::string text_at(int col, int row, int n) {
    std::string s;
    for (int i = 0; i < n; i++) s += static_cast<char>(page()[(row * 80 + col + i) * 2]);
    return s;
}
uint8_t attr_at(int col, int row) { return page()[(row * 80 + col) * 2 + 1]; }

void use_text_display() {
    char prog[] = "tovra", word[] = "-t";
    char *argv[] = {prog, word, nullptr};
    read_option(2, argv);
}

struct Expect {
    const char *label;
    uint8_t attr;
};
const Expect LABEL[3] = {{"Pensando.  ", 0x70}, {"Hambriento.", 0x20}, {"Comiendo.  ", 0x40}};

void expect_labels(const int16_t (&s)[5]) {
    for (int i = 0; i < 5; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(text_at(labelpos[i].col, labelpos[i].row, 11), LABEL[s[i]].label);
        for (int c = 0; c < 11; c++)
            EXPECT_EQ(attr_at(labelpos[i].col + c, labelpos[i].row), LABEL[s[i]].attr);
    }
}

TEST(TextDisplay, LabelsFollowTheStatesAndOneChangeLeavesTheOthersAlone) {
    use_text_display();
    memset(page(), 0, 4000);
    const int16_t all_thinking[5] = {0, 0, 0, 0, 0};
    memcpy(state, all_thinking, sizeof state);
    draw_states();
    expect_labels(all_thinking);

    const int16_t later[5] = {2, 1, 0, 2, 1};
    memcpy(state, later, sizeof state);
    draw_states();
    expect_labels(later);
    state[1] = EATING;
    const int16_t after[5] = {2, 2, 0, 2, 1};
    draw_states();
    expect_labels(after);
}

TEST(TextDisplay, CaptionSitsAboveTheLabelWithOneCellLeftAlone) {
    use_text_display();
    memset(page(), 0x55, 4000);
    draw_caption(3);
    EXPECT_EQ(text_at(23, 18, 8), "filosofo");
    EXPECT_EQ(page()[(18 * 80 + 31) * 2], 0x55); // the blank of the clearing stays
    EXPECT_EQ(text_at(32, 18, 1), "4");
    for (int c : {23, 30, 32}) EXPECT_EQ(attr_at(c, 18), 0x07);
}

// Sheets whose every pixel names its philosopher and frame, inside a border of
// transparent 0, so the frame each sprite drew can be read off the screen.
uint8_t colour(int phil, int frame) { return static_cast<uint8_t>(100 + phil * 10 + frame); }

class PictureDisplay : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        textmode = 0;
        table_pic.header.xmax = 320;
        table_pic.header.ymax = 200;
        table_pic.pixels = new uint8_t[64000];
        memset(table_pic.pixels, 7, 64000);
        for (const Sprite &s : SPRITES) {
            PcxImage &img = phil_pic[s.phil];
            img.header.xmax = static_cast<uint16_t>(3 * s.w);
            img.header.ymax = static_cast<uint16_t>(s.h);
            img.pixels = new uint8_t[3 * s.w * s.h]();
            for (int f = 0; f < 3; f++)
                for (int r = 1; r < s.h - 1; r++)
                    for (int c = 1; c < s.w - 1; c++)
                        img.pixels[r * 3 * s.w + f * s.w + c] = colour(s.phil, f);
        }
        video_graphics();
    }
    static uint8_t screen(int x, int y) { return mk_fp(0xA000, 0)[y * 320 + x]; }
    static const Sprite &sprite(int phil) {
        for (const Sprite &s : SPRITES)
            if (s.phil == phil) return s;
        return SPRITES[0];
    }
    // A point inside philosopher phil's frame that no later sprite covers.
    static void expect_frame(int phil, int frame, int dx, int dy) {
        const Sprite &s = sprite(phil);
        EXPECT_EQ(screen(s.x + dx, s.y + dy), colour(phil, frame)) << "philosopher " << phil;
    }
};

TEST_F(PictureDisplay, EachSpriteShowsTheFrameOfItsState) {
    const int16_t states[5] = {2, 0, 1, 2, 1};
    memcpy(state, states, sizeof state);
    draw_states();
    expect_frame(0, 2, 2, 55);   // the strip of 0 left of 2
    expect_frame(4, 1, 84, 56);  // the strip of 4 right of 3
    expect_frame(1, 0, 100, 10); // the strip of 1 right of 2
    expect_frame(3, 2, 10, 100);
    expect_frame(2, 1, 70, 80);
    EXPECT_EQ(screen(2, 2), 7); // the table shows where no sprite is
}

TEST_F(PictureDisplay, TheLastSpriteCoversTheOnesBehindItAndRow189IsNeverWritten) {
    const int16_t states[5] = {0, 0, 0, 0, 0};
    memcpy(state, states, sizeof state);
    uint8_t *vga = mk_fp(0xA000, 0);
    memset(vga + 189 * 320, 0xEE, 11 * 320);
    draw_states();
    // Philosopher 2's box (157..298, 35..199) overlaps 1's (205..319) and 0's (153..215).
    EXPECT_EQ(screen(210, 100), colour(2, 0));
    EXPECT_EQ(screen(160, 100), colour(2, 0));
    for (int x = 0; x < 320; x++) ASSERT_EQ(screen(x, 189), 0xEE) << x;
}

} // namespace
