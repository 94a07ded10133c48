/*
 * Checks blit_sprite and blit_image, which draw into the back buffer, and blit_direct, which draws
 * into the frame at A000:0000. The fixture fills both 64000-byte areas with one background byte, a
 * test draws a generated picture, and the result is compared with single pixels or with a whole
 * buffer built by a slow per-pixel model. The generated pixels never equal the background byte, so
 * a changed byte means a drawn pixel.
 */
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <vector>

#include "pcx.h"

namespace {

// A picture whose pixels are all non-zero, except where a test sets zeros.
struct Picture {
    PcxImage img{};
    std::vector<uint8_t> block; // exactly width x height, so a stray read shows under ASan
    Picture(int w, int h) : block(size_t(w) * h) {
        // A decoded image holds its width and height in xmax and ymax, not its last column and
        // row.
        img.header.xmax = static_cast<uint16_t>(w);
        img.header.ymax = static_cast<uint16_t>(h);
        // Values run from 1 to 251 and start again: byte 250 holds 251, byte 251 holds 1.
        for (size_t i = 0; i < block.size(); i++) block[i] = static_cast<uint8_t>(i % 251 + 1);
        // The image borrows the block's storage, so the block must not be resized while img is in
        // use.
        img.pixels = block.data();
    }
    uint8_t at(int c, int r) const { return block[size_t(r) * img.header.xmax + c]; }
};

const uint8_t BG = 0xFE; // no picture pixel here has this value

class Blit : public ::testing::Test {
  protected:
    std::vector<uint8_t> back = std::vector<uint8_t>(64000, BG);
    void SetUp() override {
        backbuff = back.data();
        std::memset(frame(), BG, 64000);
    }
    // The vector dies with the fixture, so the global must not go on pointing at it.
    void TearDown() override { backbuff = nullptr; }
    static uint8_t *frame() { return mk_fp(0xA000, 0); }
};

// The destination as a per-pixel walk would leave it, with both clips.
std::vector<uint8_t> model(std::vector<uint8_t> dst, int x, int y, int sx0, int sy0, int sx1,
                           int sy1, const Picture &p) {
    for (int r = sy0; r <= sy1; r++)
        for (int c = sx0; c <= sx1; c++) {
            // Counted from the unclipped corner, so columns cut off the source do not shift the
            // rest: with x 10 and sx0 -5, column 0 lands at 15.
            int dx = x + c - sx0, dy = y + r - sy0;
            bool inside = c >= 0 && r >= 0 && c < p.img.header.xmax && r < p.img.header.ymax;
            if (inside && dx >= 0 && dy >= 0 && dx < 320 && dy < 200 && p.at(c, r))
                dst[size_t(dy) * 320 + dx] = p.at(c, r);
        }
    return dst;
}

TEST_F(Blit, SpriteIsClippedAtTheRightAndBottom) {
    Picture sheet(3 * 63, 141);
    std::vector<uint8_t> before = back;
    blit_sprite(300, 10, 63, 0, 125, 20, sheet.img); // the second frame, 63 wide
    for (int c = 0; c < 20; c++) ASSERT_EQ(back[15 * 320 + 300 + c], sheet.at(63 + c, 5)) << c;
    EXPECT_EQ(back[15 * 320 + 299], BG);
    EXPECT_EQ(back[16 * 320 + 0], BG) << "nothing wraps to the next row";
    EXPECT_EQ(back, model(before, 300, 10, 63, 0, 125, 20, sheet));

    before = back;
    blit_sprite(0, 150, 0, 0, 62, 140, sheet.img);
    EXPECT_EQ(back[199 * 320 + 4], sheet.at(4, 49)) << "rows 150-199 are its first 50";
    EXPECT_EQ(back, model(before, 0, 150, 0, 0, 62, 140, sheet));
}

TEST_F(Blit, ColourZeroIsTransparentExceptInBlitImage) {
    Picture p(320, 4);
    p.block[5] = 0;
    blit_sprite(0, 0, 0, 0, 319, 3, p.img);
    EXPECT_EQ(back[5], BG);
    blit_direct(0, 0, p.img);
    EXPECT_EQ(frame()[5], BG);
    // Comes last because it overwrites the whole buffer, the gap left at byte 5 included.
    blit_image(p.img);
    EXPECT_EQ(back[5], 0);
    EXPECT_EQ(back[6], p.at(6, 0));
}

TEST_F(Blit, BlitImageCopiesOneStraightRunOfAtMost64000Bytes) {
    Picture narrow(100, 3); // rows are not spaced out to 320
    blit_image(narrow.img);
    EXPECT_EQ(std::memcmp(back.data(), narrow.block.data(), 300), 0);
    EXPECT_EQ(back[300], BG);
    // 320 x 220 is 70400 bytes, 6400 more than the back buffer holds.
    Picture tall(320, 220);
    blit_image(tall.img);
    EXPECT_EQ(std::memcmp(back.data(), tall.block.data(), 64000), 0);
}

TEST_F(Blit, DirectIsClippedAtAllFourEdges) {
    Picture banner(40, 16);
    struct {
        int x, y;
        int drawn; // pixels expected on screen
    } const cases[] = {
        {-10, 0, 30 * 16},  {320, 0, 0},   {-40, 0, 0},  {-39, 0, 16},
        {10, 190, 40 * 10}, {10, -15, 40}, {10, 200, 0}, {290, 195, 30 * 5},
    };
    for (const auto &c : cases) {
        std::memset(frame(), BG, 64000);
        std::vector<uint8_t> before(frame(), frame() + 64000);
        blit_direct(static_cast<int16_t>(c.x), static_cast<int16_t>(c.y), banner.img);
        std::vector<uint8_t> after(frame(), frame() + 64000);
        EXPECT_EQ(after, model(before, c.x, c.y, 0, 0, 39, 15, banner)) << c.x << "," << c.y;
        int changed = 0;
        // A second check that does not rest on model: at (-39, 0) only column 39 shows, 16 pixels;
        // at (10, -15) only row 15, 40 pixels.
        for (int i = 0; i < 64000; i++) changed += after[i] != BG;
        EXPECT_EQ(changed, c.drawn) << c.x << "," << c.y;
    }
    std::memset(frame(), BG, 64000);
    blit_direct(-10, 0, banner.img);
    EXPECT_EQ(frame()[0], banner.at(10, 0));
    EXPECT_EQ(back, std::vector<uint8_t>(64000, BG)) << "the back buffer is not touched";
}

TEST_F(Blit, SpriteOutsideThePictureOrFrameIsClipped) {
    Picture p(50, 30);
    std::mt19937 rng(12345);
    auto any = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int i = 0; i < 300; i++) {
        int x = any(-80, 340), y = any(-60, 220), sx0 = any(-20, 60), sy0 = any(-20, 40);
        int sx1 = sx0 + any(0, 70), sy1 = sy0 + any(0, 50);
        // The buffer is not cleared between rounds, so the expected result starts from what the
        // earlier rounds drew.
        std::vector<uint8_t> want = model(back, x, y, sx0, sy0, sx1, sy1, p);
        blit_sprite(int16_t(x), int16_t(y), int16_t(sx0), int16_t(sy0), int16_t(sx1), int16_t(sy1),
                    p.img);
        ASSERT_EQ(back, want) << x << "," << y << " [" << sx0 << "," << sy0 << "]-[" << sx1 << ","
                              << sy1 << "]";
    }
}

TEST_F(Blit, EmptyPictureDrawsNothing) {
    // Width and height are 0 and pixels is null, so nothing may be read through it.
    PcxImage none{};
    blit_image(none);
    blit_sprite(0, 0, 0, 0, 5, 5, none);
    blit_direct(0, 0, none);
    EXPECT_EQ(back, std::vector<uint8_t>(64000, BG));
}

} // namespace
