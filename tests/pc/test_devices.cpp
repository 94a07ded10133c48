// Memory, the port bus and the devices behind it, and the BIOS handlers.
#include "machine.h"
#include "pc.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

// Found by the comparisons of vectors of accesses.
static bool operator==(const PortAccess &a, const PortAccess &b) {
    // Direction counts as well as port and value, so reading FFh and writing FFh on one port are
    // different accesses. The operator stands outside the unnamed namespace because std::vector's
    // comparison looks it up by argument, in the namespace of PortAccess.
    return a.port == b.port && a.value == b.value && a.out == b.out;
}

namespace {

// Copied out with memcpy, since the emulated memory is bytes and a word in it need not be aligned
// for the host.
uint16_t bda_word(uint16_t off) {
    uint16_t w;
    std::memcpy(&w, mk_fp(0x40, off), 2);
    return w;
}

class Devices : public ::testing::Test {
  protected:
    // With the host timer silent, ticks come only from a test's own cpu_irq(0), so counts and port
    // records stay exact.
    void SetUp() override { pc_timer_manual(true); }
    // The recorder is shared by the whole process; stopped here, it does not run on into the next
    // test, even after a failed ASSERT.
    void TearDown() override { pc_record_ports(false); }
};

// Linear address is seg * 16 + off, cut to 20 bits: 1234h:5678h gives 12340h + 5678h = 179B8h, and
// FFFFh:0010h gives 100000h, which wraps to 0.
TEST_F(Devices, SegmentOffsetAddressesOneMegabyte) {
    struct Case {
        uint16_t seg, off;
        uint32_t linear;
    } cases[] = {{0, 0, 0},
                 {0x40, 0x1A, 0x41A},
                 {0xB800, 0, 0xB8000},
                 {0xA000, 0, 0xA0000},
                 {0x1234, 0x5678, 0x179B8},
                 {0xFFFF, 0x10, 0}};
    uint8_t *base = mk_fp(0, 0);
    for (const Case &c : cases) EXPECT_EQ(mk_fp(c.seg, c.off) - base, long(c.linear));
    EXPECT_EQ(pc_text_page(), mk_fp(0xB800, 0));
    EXPECT_EQ(pc_frame(), mk_fp(0xA000, 0));
}

TEST_F(Devices, RecorderKeepsEveryAccessInOrderAndUnknownPortsReadFF) {
    pc_record_ports(true);
    port_out(0x3C8, 5);
    EXPECT_EQ(port_in(0x2F8), 0xFF);
    port_out(0x80, 1);
    std::vector<PortAccess> want = {{0x3C8, 5, true}, {0x2F8, 0xFF, false}, {0x80, 1, true}};
    EXPECT_EQ(pc_port_record(), want);
    pc_record_ports(true);
    EXPECT_TRUE(pc_port_record().empty()) << "a new record starts empty";
    pc_record_ports(false);
    port_out(0x80, 2);
    EXPECT_TRUE(pc_port_record().empty());
}

TEST_F(Devices, TimerTakesModeThenLowAndHighCount) {
    // Bits 4-5 of the mode byte choose low, high or both count bytes, and bits 1-3 the mode. 36h
    // asks for both bytes in mode 3, so 9Bh then 2Eh make 2E9Bh = 11931.
    struct Case {
        std::vector<uint8_t> bytes; // 43h first, then 40h
        PcTimerState want;
    } cases[] = {
        {{0x3C, 0xFF, 0xFF}, {2, 65535, true}}, // mode 6 runs as 2
        {{0x36, 0x9B, 0x2E}, {3, 11931, true}},
        {{0x34, 0x00, 0x00}, {2, 65536, true}}, // 0 counts 65536
        {{0x3E, 0x10}, {3, 65535, false}},      // half a count: not running yet
        {{0x14, 0x20}, {2, 0x20, true}},        // low byte only
        {{0x24, 0x20}, {2, 0x2000, true}},      // high byte only
    };
    for (const Case &c : cases) {
        // Each case starts from a full count of FFFFh in mode 3. The half-count case depends on
        // it: the 65535 it expects is this old count, kept until the second byte arrives.
        port_out(0x43, 0x36);
        port_out(0x40, 0xFF);
        port_out(0x40, 0xFF);
        port_out(0x43, c.bytes[0]);
        for (size_t i = 1; i < c.bytes.size(); ++i) port_out(0x40, c.bytes[i]);
        PcTimerState s = pc_timer_state();
        EXPECT_EQ(s.mode, c.want.mode) << int(c.bytes[0]);
        EXPECT_EQ(s.count, c.want.count) << int(c.bytes[0]);
        EXPECT_EQ(s.armed, c.want.armed) << int(c.bytes[0]);
    }
}

TEST_F(Devices, TimerIgnoresLatchAndOtherChannels) {
    port_out(0x43, 0x34);
    port_out(0x40, 0x9B);
    port_out(0x40, 0x2E);
    port_out(0x43, 0x00); // latch channel 0
    port_out(0x43, 0xB6); // channel 2, the speaker
    port_out(0x42, 0x12);
    PcTimerState s = pc_timer_state();
    EXPECT_EQ(s.mode, 2);
    EXPECT_EQ(s.count, 11931u);
    EXPECT_TRUE(s.armed);
}

TEST_F(Devices, DacTakesRedGreenBlueThenMovesOn) {
    pc_record_ports(true);
    port_out(0x3C6, 0xFF);
    port_out(0x3C8, 254);
    // Seven values from index 254: three fill register 254, three fill 255, and the last lands in
    // the red of register 0.
    const uint8_t rgb[] = {1, 2, 3, 63, 0, 31, 7};
    for (uint8_t v : rgb) port_out(0x3C9, v);
    uint8_t dac[768];
    pc_dac_read(dac);
    EXPECT_EQ(pc_dac_mask(), 0xFF);
    EXPECT_EQ(std::vector<uint8_t>(dac + 254 * 3, dac + 256 * 3),
              (std::vector<uint8_t>{1, 2, 3, 63, 0, 31}));
    EXPECT_EQ(dac[0], 7) << "register 255 is followed by register 0";
    // The 7 above left register 0 waiting for its green, so 40 reaches the red of register 10,
    // byte 30, only if writing the index also resets the component.
    port_out(0x3C8, 10); // a new index starts again at red
    port_out(0x3C9, 40);
    pc_dac_read(dac);
    EXPECT_EQ(dac[30], 40);
    // Two setup writes, seven colours, then an index and a red: 11. Reading the DAC and its mask
    // back adds no port access.
    EXPECT_EQ(pc_port_record().size(), 11u);
}

TEST_F(Devices, SetmodeClearsThatModesMemory) {
    EXPECT_EQ(pc_video_mode(), 3) << "power-on mode";
    // Filled with 9, a value that neither cleared screen holds, so that clearing shows.
    std::memset(mk_fp(0xA000, 0), 9, 64000);
    std::memset(mk_fp(0xB800, 0), 9, 4000);
    bios_setmode(0x13);
    EXPECT_EQ(pc_video_mode(), 0x13);
    const uint8_t *f = pc_frame();
    EXPECT_EQ(std::count(f, f + 64000, 0), 64000);
    bios_setmode(3);
    EXPECT_EQ(pc_video_mode(), 3);
    const uint8_t *t = pc_text_page();
    for (int i = 0; i < 4000; i += 2) {
        ASSERT_EQ(t[i], 32) << i;
        ASSERT_EQ(t[i + 1], 0x07) << i;
    }
    std::memset(mk_fp(0xA000, 0), 9, 64000);
    std::memset(mk_fp(0xB800, 0), 9, 4000);
    bios_setmode(0x12); // no display for it: nothing changes
    EXPECT_EQ(pc_video_mode(), 3);
    EXPECT_EQ(std::count(f, f + 64000, 9), 64000);
    EXPECT_EQ(std::count(t, t + 4000, 9), 4000);
}

TEST_F(Devices, BiosTimerCountsTicksAndAcknowledges) {
    uint32_t before;
    std::memcpy(&before, mk_fp(0x40, 0x6C), 4);
    pc_record_ports(true);
    cpu_irq(0);
    cpu_irq(0);
    uint32_t after;
    std::memcpy(&after, mk_fp(0x40, 0x6C), 4);
    EXPECT_EQ(after, before + 2);
    // One end-of-interrupt, 20h to port 20h, for each IRQ, and no other port access from the
    // handler.
    std::vector<PortAccess> eoi = {{0x20, 0x20, true}, {0x20, 0x20, true}};
    EXPECT_EQ(pc_port_record(), eoi);
}

// The BIOS keyboard buffer, through the handler at vector 09h.
class Keyboard : public Devices {
  protected:
    // Only the head (1Ah) and tail (1Ch) are moved; equal, they mean empty, whatever old bytes the
    // slots still hold.
    void SetUp() override {
        Devices::SetUp();
        uint16_t start = 0x1E; // emptied, as a reader of the buffer would
        std::memcpy(mk_fp(0x40, 0x1A), &start, 2);
        std::memcpy(mk_fp(0x40, 0x1C), &start, 2);
    }
    void press(uint8_t ch, uint8_t scan) { pc_key_event(ch, scan, true); }
    // Walks from head to tail without consuming, taking just the character byte of each two-byte
    // entry; offsets run from 1Eh and wrap at 3Eh.
    std::vector<uint8_t> buffered() {
        std::vector<uint8_t> keys;
        for (uint16_t h = bda_word(0x1A); h != bda_word(0x1C); h = h + 2 == 0x3E ? 0x1E : h + 2)
            keys.push_back(*mk_fp(0x40, h));
        return keys;
    }
    void take_one() {
        uint16_t h = bda_word(0x1A);
        h = h + 2 == 0x3E ? 0x1E : h + 2;
        std::memcpy(mk_fp(0x40, 0x1A), &h, 2);
    }
};

// Outside the Keyboard fixture on purpose: its SetUp writes these same two words and would hide
// their power-on values.
TEST(KeyboardPowerOn, StartsEmptyAtTheBufferStart) {
    EXPECT_EQ(bda_word(0x1A), 0x1E);
    EXPECT_EQ(bda_word(0x1C), 0x1E);
}

TEST_F(Keyboard, PressStoresCharacterAndScanReleaseStoresNothing) {
    pc_record_ports(true);
    press(27, 0x01);
    pc_key_event(27, 0x01, false);
    pc_key_event(0xE0, 0x48, true);
    EXPECT_EQ(bda_word(0x1C), 0x1E + 4);
    const uint8_t *b = mk_fp(0x40, 0x1E);
    EXPECT_EQ(std::vector<uint8_t>(b, b + 4), (std::vector<uint8_t>{27, 0x01, 0xE0, 0x48}));
    std::vector<uint8_t> port60;
    // Other ports the handler touches are left out of the comparison.
    for (const PortAccess &a : pc_port_record())
        if (a.port == 0x60) port60.push_back(a.value);
    EXPECT_EQ(port60, (std::vector<uint8_t>{0x01, 0x81, 0x48})) << "release reads scan | 80h";
}

// There are 16 slots, but one stays free: a sixteenth key would bring the tail round to the head,
// which reads as empty. Fifteen keys leave the tail at 1Eh + 30 = 3Ch.
TEST_F(Keyboard, FifteenKeysFillItAndTheSixteenthIsRefused) {
    for (int i = 0; i < 16; ++i) press(uint8_t('a' + i), uint8_t(0x10 + i));
    std::vector<uint8_t> want;
    for (int i = 0; i < 15; ++i) want.push_back(uint8_t('a' + i));
    EXPECT_EQ(buffered(), want);
    EXPECT_EQ(bda_word(0x1C), 0x3C);
    take_one();
    // The head is now at 20h, so 'z' goes into the last slot, 3Ch, and it is the tail that wraps
    // to 1Eh.
    press('z', 0x2C); // wraps to the start of the buffer
    want.erase(want.begin());
    want.push_back('z');
    EXPECT_EQ(buffered(), want);
    EXPECT_EQ(bda_word(0x1C), 0x1E);
}

TEST_F(Keyboard, EventsQueuedWhileMaskedAllArrive) {
    cpu_cli();
    for (int i = 0; i < 5; ++i) press(uint8_t('0' + i), uint8_t(2 + i));
    EXPECT_TRUE(buffered().empty());
    // The waiting key interrupts are all delivered, in order, before this returns; the check below
    // follows with no wait.
    cpu_sti();
    EXPECT_EQ(buffered(), (std::vector<uint8_t>{'0', '1', '2', '3', '4'}));
}

} // namespace
