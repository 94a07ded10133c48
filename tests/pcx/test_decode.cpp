#include <gtest/gtest.h>

#include "pcx_bytes.h"

namespace {

class Decode : public ::testing::Test {
  protected:
    void TearDown() override { track_freeall(); }
};

struct RunCase {
    const char *what;
    Bytes data;
    uint32_t size;
    Bytes expect; // the whole block after decoding, from a block of 0xEE
};

TEST_F(Decode, RunsAndLiterals) {
    const RunCase cases[] = {
        {"C5h 07h gives five 7s", {0xC5, 7}, 5, {7, 7, 7, 7, 7}},
        {"BFh is one literal 191", {0xBF}, 1, {191}},
        {"C0h 07h stores nothing", {0xC0, 7, 1, 2}, 2, {1, 2}},
        {"a run is cut at the block's end", {1, 2, 0xCA, 5, 9, 9}, 4, {1, 2, 5, 5}},
        {"runs carry on across rows", {0xC3, 4, 0xC3, 6}, 6, {4, 4, 4, 6, 6, 6}},
        {"a truncated run leaves the rest", {3, 0xC4}, 4, {3, 0xEE, 0xEE, 0xEE}},
        {"an empty stream stores nothing", {}, 2, {0xEE, 0xEE}},
    };
    for (const RunCase &c : cases) {
        MemSource src(c.data);
        Bytes block(c.size, 0xEE);
        pcx_decode(src, block.data(), c.size);
        EXPECT_EQ(block, c.expect) << c.what;
    }
}

TEST_F(Decode, DecodingStopsWhenTheBlockIsFull) {
    MemSource src({0xC2, 8, 42});
    Bytes block(2);
    pcx_decode(src, block.data(), 2);
    EXPECT_EQ(src.next(), 42);
}

TEST_F(Decode, SizeIsMadeEvenAndWrittenBack) {
    struct {
        uint16_t xmax, ymax, width, height;
    } const cases[] = {
        {319, 199, 320, 200}, {318, 198, 320, 200}, {0, 0, 2, 2},
        {1, 2, 2, 4},         {65535, 5, 0, 6}, // 16-bit arithmetic, as on the PC
    };
    for (const auto &c : cases) {
        PcxHeader h = good_header(c.xmax, c.ymax);
        EXPECT_EQ(pcx_fix_size(h), uint32_t{c.width} * c.height);
        EXPECT_EQ(h.xmax, c.width) << c.xmax;
        EXPECT_EQ(h.ymax, c.height) << c.ymax;
    }
}

TEST_F(Decode, HeaderChecksInOrder) {
    struct {
        int field;
        uint8_t value;
        int16_t code;
    } const cases[] = {
        {0, 11, 2}, {1, 3, 3}, {2, 0, 4}, {3, 4, 5}, {3, 8, 0},
    };
    for (const auto &c : cases) {
        PcxHeader h = good_header(1, 1);
        reinterpret_cast<uint8_t *>(&h)[c.field] = c.value;
        EXPECT_EQ(pcx_check(h), c.code) << "byte " << c.field << " = " << int(c.value);
    }
    // Manufacturer wrong ends with 2 whatever the other bytes hold.
    PcxHeader h{};
    h.manufacturer = 0;
    EXPECT_EQ(pcx_check(h), 2);
}

TEST_F(Decode, PaletteIsDividedByFour) {
    Bytes raw(768, 0);
    raw[0] = 255, raw[1] = 128, raw[2] = 3, raw[765] = 4, raw[766] = 7, raw[767] = 252;
    PcxImage img{};
    pcx_palette(raw.data(), img.palette);
    EXPECT_EQ(Bytes(img.palette[0], img.palette[0] + 3), (Bytes{63, 32, 0}));
    EXPECT_EQ(Bytes(img.palette[255], img.palette[255] + 3), (Bytes{1, 1, 63}));
}

Bytes ramp_palette() {
    Bytes pal(768);
    for (int i = 0; i < 768; i++) pal[i] = static_cast<uint8_t>(i);
    return pal;
}

TEST_F(Decode, ReadsAWholePicture) {
    // 3 x 2 described: 4 x 2 decoded, the palette from the file's last bytes.
    MemSource src(pcx_file(good_header(2, 1), {0xC4, 9, 1, 2, 3, 4}, ramp_palette()));
    PcxImage img{};
    ASSERT_EQ(pcx_read(src, img), 0);
    EXPECT_EQ(pcx_width(img), 4);
    EXPECT_EQ(pcx_height(img), 2);
    EXPECT_EQ(Bytes(img.pixels, img.pixels + 8), (Bytes{9, 9, 9, 9, 1, 2, 3, 4}));
    EXPECT_EQ(Bytes(img.palette[1], img.palette[1] + 3), (Bytes{0, 1, 1}));
    EXPECT_EQ(track_count, 1);
    EXPECT_EQ(track_table[0], img.pixels);
}

TEST_F(Decode, OddHeightTakesOneMoreRowFromWhatFollows) {
    // 2 x 1 described: a second row is decoded from the marker and palette.
    Bytes pal = ramp_palette();
    MemSource src(pcx_file(good_header(1, 0), {5, 6}, pal));
    PcxImage img{};
    ASSERT_EQ(pcx_read(src, img), 0);
    EXPECT_EQ(Bytes(img.pixels, img.pixels + 4), (Bytes{5, 6, 0x0C, pal[0]}));
}

TEST_F(Decode, TruncatedDataLeavesZerosAndShortFileHasNoPalette) {
    MemSource src(pcx_file(good_header(3, 1), {0xC3, 7}));
    PcxImage img{};
    memset(img.palette, 0xEE, sizeof img.palette);
    ASSERT_EQ(pcx_read(src, img), 0);
    EXPECT_EQ(Bytes(img.pixels, img.pixels + 8), (Bytes{7, 7, 7, 0, 0, 0, 0, 0}));
    // 130 bytes of file: too short for a palette, so every colour is 0.
    for (auto &entry : img.palette) EXPECT_EQ(Bytes(entry, entry + 3), Bytes(3, 0));
}

TEST_F(Decode, ErrorsAreReportedAsCodes) {
    PcxHeader bad = good_header(1, 1);
    bad.version = 3;
    Bytes short_header = pcx_file(good_header(1, 1), {});
    short_header.resize(127);
    struct {
        Bytes file;
        int16_t code;
    } const cases[] = {{short_header, 1}, {pcx_file(bad, {1, 2, 3, 4}), 3}};
    for (const auto &c : cases) {
        MemSource src(c.file);
        PcxImage img{};
        EXPECT_EQ(pcx_read(src, img), c.code);
        EXPECT_EQ(track_count, 0);
    }
}

TEST(Track, EleventhAllocationIsRefused) {
    void *blocks[10];
    for (void *&b : blocks) ASSERT_NE(b = track_alloc(16), nullptr);
    EXPECT_EQ(track_alloc(16), nullptr);
    EXPECT_EQ(track_count, 10);
    for (int i = 0; i < 10; i++) EXPECT_EQ(track_table[i], blocks[i]);
    track_freeall();
    EXPECT_EQ(track_count, 0);
    EXPECT_EQ(track_table[0], nullptr);
}

} // namespace
