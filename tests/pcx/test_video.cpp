/*
 * Checks the video routines against an emulated PC: the mode changes, the back buffer's life, the
 * copy to the screen and the palette writes. The tests share the global back buffer pointer and
 * the allocation table, so the fixture resets both around each test. Screen results are read from
 * video memory, while palette results are checked twice, as the ordered port writes and as the
 * DAC's final contents.
 */
#include <cstring>
#include <gtest/gtest.h>

#include "machine.h"
#include "pcx.h"

namespace {

uint8_t *frame() { return mk_fp(0xA000, 0); }

class Video : public ::testing::Test {
  protected:
    void SetUp() override {
        // No timer ticks: a tick's handler acknowledges it at the interrupt
        // controller, a port access of its own among the recorded ones.
        pc_timer_manual(true);
        ::testing::FLAGS_gtest_death_test_style = "threadsafe";
        track_freeall();
        // video_graphics asserts that this pointer is null, so a value left by an earlier test
        // would stop the next one.
        backbuff = nullptr;
    }
    void TearDown() override {
        track_freeall();
        backbuff = nullptr;
    }
};

TEST_F(Video, GraphicsAllocatesTheBackBufferAndEntersMode13h) {
    bios_setmode(0x03);
    video_graphics();
    ASSERT_NE(backbuff, nullptr);
    EXPECT_EQ(track_count, 1);
    EXPECT_EQ(track_table[0], backbuff);
    EXPECT_EQ(pc_video_mode(), 0x13);
    video_text();
    EXPECT_EQ(pc_video_mode(), 0x03);
    EXPECT_EQ(track_count, 0) << "every recorded block is freed";
}

TEST_F(Video, MisuseOfTheBackBufferFailsItsAssertion) {
    // A death test runs its statement in a child process, so backbuff is still null here
    // afterwards and the next call can allocate it.
    EXPECT_DEATH(flip(), "backbuff");
    video_graphics();
    EXPECT_DEATH(video_graphics(), "backbuff==0");
}

TEST_F(Video, FullTableEndsWithErrorSixInTextMode) {
    bios_setmode(0x03);
    // Ten blocks fill the table, so the eleventh request, made by video_graphics, is refused
    // however small the blocks are.
    for (int i = 0; i < 10; i++) track_alloc(1);
    EXPECT_EXIT({ video_graphics(); }, ::testing::ExitedWithCode(6), "");
    EXPECT_EQ(pc_video_mode(), 0x03);
}

TEST_F(Video, FlipCopiesRowsAboveTheBannerOnly) {
    video_graphics();
    // Neighbouring bytes differ by 31 and each row is shifted by 192 from the one above (320 * 31
    // mod 256), so a copy that is off by a pixel or a row shows.
    for (int i = 0; i < 64000; i++) backbuff[i] = static_cast<uint8_t>(i * 31 + 7);
    std::memset(frame(), 0xAB, 64000);
    // The flag is cleared first, so finding it set afterwards is the work of flip.
    cpu_cli();
    flip();
    EXPECT_TRUE(cpu_if()) << "flip ends with the flag set";
    // 60480 bytes are 189 rows of 320; the banner is the last 11 rows, which must keep the ABh
    // filling.
    EXPECT_EQ(std::memcmp(frame(), backbuff, 60480), 0);
    for (int i = 60480; i < 64000; i++) ASSERT_EQ(frame()[i], 0xAB) << i;
}

// Checks the five writes for one register, starting at t[at]: mask, index, then the three colours.
// The caller must check the record's length first, as the indexing here is unchecked. A failed
// ASSERT leaves this helper only, not the calling test.
void expect_group(const std::vector<PortAccess> &t, size_t at, uint8_t index, const uint8_t *rgb) {
    const PortAccess want[5] = {{0x3C6, 0xFF, true},
                                {0x3C8, index, true},
                                {0x3C9, rgb[0], true},
                                {0x3C9, rgb[1], true},
                                {0x3C9, rgb[2], true}};
    for (int k = 0; k < 5; k++) {
        ASSERT_EQ(t[at + k].port, want[k].port) << "register " << int(index) << " write " << k;
        ASSERT_EQ(t[at + k].value, want[k].value) << "register " << int(index) << " write " << k;
        ASSERT_EQ(t[at + k].out, true);
    }
}

TEST_F(Video, SetDacUsesTheLowByteOfTheIndex) {
    const uint8_t rgb[3] = {63, 1, 32};
    pc_record_ports(true);
    set_dac(300, rgb);
    std::vector<PortAccess> t = pc_port_record();
    pc_record_ports(false);
    ASSERT_EQ(t.size(), 5u);
    // 300 is 12Ch, whose low byte is 2Ch, or 44.
    expect_group(t, 0, 44, rgb);
    uint8_t dac[768];
    pc_dac_read(dac);
    EXPECT_EQ(0, std::memcmp(dac + 44 * 3, rgb, 3));
}

TEST_F(Video, SetPaletteWritesEveryRegisterInOrder) {
    static PcxImage img;
    for (int i = 0; i < 256; i++)
        for (int k = 0; k < 3; k++) img.palette[i][k] = static_cast<uint8_t>((i + k * 21) % 64);
    // 256 registers of five writes make 1280, and register i starts at i * 5.
    pc_record_ports(true);
    set_palette(img);
    std::vector<PortAccess> t = pc_port_record();
    pc_record_ports(false);
    ASSERT_EQ(t.size(), 256u * 5);
    for (int i = 0; i < 256; i++) expect_group(t, i * 5u, static_cast<uint8_t>(i), img.palette[i]);
    uint8_t dac[768];
    pc_dac_read(dac);
    EXPECT_EQ(0, std::memcmp(dac, img.palette, 768));
}

} // namespace
