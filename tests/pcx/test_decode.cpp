#include <gtest/gtest.h>

#include <algorithm>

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
    // The same whether the source gives everything at once or a byte or two
    // per read, so that a run split between two reads is still one run.
    for (uint32_t limit : {UINT32_MAX, 1u, 2u, 3u})
        for (const RunCase &c : cases) {
            MemSource src(c.data, limit);
            Bytes block(c.size, 0xEE);
            pcx_decode(src, block.data(), c.size);
            EXPECT_EQ(block, c.expect) << c.what << ", " << limit << " bytes a read";
        }
}

// The decoder reads ahead, but no further than a chunk past the end of the
// block, and it stores nothing there (the block is exactly its size).
TEST_F(Decode, DecodingStopsWhenTheBlockIsFull) {
    Bytes data = {0xC2, 8};
    data.resize(1 << 20, 42);
    MemSource src(data);
    Bytes block(2);
    pcx_decode(src, block.data(), 2);
    EXPECT_EQ(block, (Bytes{8, 8}));
    EXPECT_LT(src.taken(), size_t(64 * 1024));
}

// A stream far longer than one chunk, of literals, runs of every length and
// empty runs (none of value EEh, the block's filling), and where each of its
// steps ends and how many pixels the stream holds by then.
struct Stream {
    Bytes data;
    Bytes pixels;                                   // what it holds
    std::vector<std::pair<size_t, uint32_t>> steps; // (bytes, pixels) after each
};

Stream busy_stream() {
    Stream st;
    uint32_t s = 12345;
    while (st.data.size() < 300000) {
        s = s * 1103515245u + 12345u;
        uint8_t c = uint8_t(s >> 16), v = uint8_t(s >> 8) == 0xEE ? 0xEF : uint8_t(s >> 8);
        st.data.push_back(c);
        if (c >= 0xC0) {
            st.data.push_back(v);
            st.pixels.insert(st.pixels.end(), c - 0xC0, v);
        } else {
            st.pixels.push_back(c);
        }
        st.steps.emplace_back(st.data.size(), uint32_t(st.pixels.size()));
    }
    return st;
}

// Any way of cutting the stream into reads decodes it alike, and right.
TEST_F(Decode, LongStreamsDecodeAlikeHoweverTheyAreRead) {
    Stream st = busy_stream();
    uint32_t size = st.steps.back().second;
    Bytes whole(size, 0xEE);
    MemSource all(st.data);
    pcx_decode(all, whole.data(), size);
    EXPECT_TRUE(whole == st.pixels);
    for (uint32_t limit : {1u, 7u, 4096u, 16383u, 16385u}) {
        Bytes cut(size, 0xEE);
        MemSource src(st.data, limit);
        pcx_decode(src, cut.data(), size);
        EXPECT_TRUE(cut == whole) << limit << " bytes a read";
    }
}

// A stream that ends early, after a literal, inside a run's pair or after a
// run: the pixels it holds are decoded, and the block after them is left as
// it was, however far ahead the decoding wrote while it went.
TEST_F(Decode, AStreamEndingEarlyLeavesTheRestUntouched) {
    Stream st = busy_stream();
    uint32_t size = st.steps.back().second + 5000;
    Bytes whole(size, 0xEE);
    MemSource all(st.data);
    pcx_decode(all, whole.data(), size);
    for (size_t step : {size_t(0), size_t(1), size_t(2), size_t(777), size_t(5001),
                        st.steps.size() / 2, st.steps.size() - 1}) {
        auto [bytes, pixels] = st.steps[step];
        for (size_t extra : {size_t(0), size_t(1)}) { // a step whole, or one byte more
            if (bytes + extra > st.data.size()) continue;
            SCOPED_TRACE(testing::Message() << bytes + extra << " bytes");
            Bytes prefix(st.data.begin(), st.data.begin() + long(bytes + extra));
            bool literal_more = extra && st.data[bytes] < 0xC0;
            uint32_t got = pixels + (literal_more ? 1 : 0);
            Bytes block(size, 0xEE);
            MemSource src(prefix);
            pcx_decode(src, block.data(), size);
            EXPECT_TRUE(std::equal(block.begin(), block.begin() + got, whole.begin()));
            EXPECT_EQ(std::count(block.begin() + got, block.end(), 0xEE), long(size - got));
        }
    }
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
