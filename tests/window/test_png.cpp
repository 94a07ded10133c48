/*
 * Encodes random indexed pictures with png_indexed and decodes them again, expecting the same
 * size, palette and pixels. Sizes or colour counts that cannot make a picture must give an empty
 * result instead.
 */
#include "decode.h"
#include "png_indexed.h"

#include <gtest/gtest.h>

#include <random>

namespace {

struct Size {
    int width, height, ncolours;
};

class PngSizes : public ::testing::TestWithParam<Size> {};

TEST_P(PngSizes, DecodesToTheSamePixelsAndPalette) {
    Size s = GetParam();
    // The seed comes from the size, so a failing case repeats with the same data.
    std::mt19937 rng(s.width * 1000 + s.height);
    std::vector<uint8_t> pixels(size_t(s.width) * s.height), palette(size_t(s.ncolours) * 3);
    // Indices stay below ncolours, so each one has a palette entry.
    for (auto &p : pixels) p = uint8_t(rng() % s.ncolours);
    for (auto &c : palette) c = uint8_t(rng());
    Decoded d;
    ASSERT_TRUE(
        decode_png(png_indexed(s.width, s.height, pixels.data(), palette.data(), s.ncolours), d));
    EXPECT_EQ(d.mode, "P");
    EXPECT_EQ(d.width, s.width);
    EXPECT_EQ(d.height, s.height);
    // The decoded palette may be longer than the one given, but a shorter one must stop the test
    // here, before the next line reads past its end.
    ASSERT_GE(d.palette.size(), palette.size());
    EXPECT_EQ(std::vector<uint8_t>(d.palette.begin(), d.palette.begin() + palette.size()), palette);
    EXPECT_EQ(d.pixels, pixels);
}

INSTANTIATE_TEST_SUITE_P(Png, PngSizes,
                         ::testing::Values(Size{1, 1, 1}, Size{3, 2, 4}, Size{320, 200, 256},
                                           Size{640, 400, 16}),
                         [](const auto &info) {
                             // gtest accepts only letters, digits and underscores in these names,
                             // and they must be unique, as in 320x200_256.
                             const Size &s = info.param;
                             return std::to_string(s.width) + "x" + std::to_string(s.height) + "_" +
                                    std::to_string(s.ncolours);
                         });

TEST(Png, RefusesImpossibleSizes) {
    uint8_t pixels[4] = {}, palette[768] = {};
    // Each entry breaks one limit; 257 colours are more than a byte can index.
    const Size bad[] = {{0, 1, 1}, {1, 0, 1}, {-1, 1, 1}, {1, 1, 0}, {1, 1, 257}};
    for (Size s : bad)
        EXPECT_TRUE(png_indexed(s.width, s.height, pixels, palette, s.ncolours).empty())
            << s.width << "x" << s.height << " colours " << s.ncolours;
}

} // namespace
