// The hook over a stand-in BIOS handler that appends prepared keys, so each
// interrupt's effect on the BIOS buffer is exactly known.
#include <gtest/gtest.h>
#include <utility>
#include <vector>

#include "console.h"

namespace {

// Offsets in segment 40h. The head and tail words hold offsets of slots, not counts, and END is
// one past the last slot: (3Eh - 1Eh) / 2 gives 16 slots.
const uint16_t HEAD = 0x1A, TAIL = 0x1C, START = 0x1E, END = 0x3E;

uint16_t word(uint16_t off) {
    return static_cast<uint16_t>(mk_fp(0x40, off)[0] | mk_fp(0x40, off)[1] << 8);
}
void set_word(uint16_t off, uint16_t v) {
    mk_fp(0x40, off)[0] = static_cast<uint8_t>(v);
    mk_fp(0x40, off)[1] = static_cast<uint8_t>(v >> 8);
}

std::vector<std::pair<uint8_t, uint8_t>> typed; // appended at the next interrupt
int bios_calls;

// Stores each key as character byte then scan code and moves the tail on; from 3Ch, tail + 2 is
// END, so it goes back to START. It has no check for a full buffer: 16 keys at once would bring
// the tail round to the head and look like none.
void stub_bios() {
    bios_calls++;
    for (auto key : typed) {
        uint16_t tail = word(TAIL);
        mk_fp(0x40, tail)[0] = key.first;
        mk_fp(0x40, tail)[1] = key.second;
        set_word(TAIL, tail + 2 == END ? START : static_cast<uint16_t>(tail + 2));
    }
    typed.clear();
}

class Keyboard : public ::testing::Test {
  protected:
    // The stub must be in the vector before kbd_install, which saves what it finds there as the
    // handler to chain to. TearDown then expects that same stub back.
    void SetUp() override {
        set_word(HEAD, START);
        set_word(TAIL, START);
        dos_setvect(0x09, stub_bios);
        kbd_in = kbd_out = 0;
        bios_calls = 0;
        kbd_install();
    }
    void TearDown() override {
        kbd_remove();
        EXPECT_EQ(dos_getvect(0x09), stub_bios);
    }
    // With no keys it stands for a key release: the handler runs but the BIOS buffer gains
    // nothing.
    static void interrupt(std::vector<std::pair<uint8_t, uint8_t>> keys = {}) {
        typed = std::move(keys);
        cpu_irq(1);
    }
    static bool bios_empty() { return word(HEAD) == word(TAIL); }
};

TEST_F(Keyboard, InstallHooksVectorAndChains) {
    EXPECT_EQ(dos_getvect(0x09), kbd_isr);
    EXPECT_EQ(kbd_old, stub_bios);
    interrupt({{27, 0x01}});
    EXPECT_EQ(bios_calls, 1);
    EXPECT_TRUE(bios_empty());
    ASSERT_EQ(kbd_hit(), 1);
    EXPECT_EQ(kbd_get(), 27);
    EXPECT_EQ(kbd_hit(), 0);
}

TEST_F(Keyboard, ReleaseWithNoKeyChangesNothing) {
    interrupt();
    EXPECT_EQ(kbd_hit(), 0);
    EXPECT_EQ(kbd_in, 0);
    EXPECT_EQ(kbd_get(), 0) << "an empty ring gives 0";
    EXPECT_EQ(kbd_out, 0);
}

// A stored 0 reads the same as an empty ring, so only kbd_hit or the indices tell them apart.
TEST_F(Keyboard, CursorKeyGivesItsCharacterByteOnly) {
    interrupt({{0xE0, 0x48}});
    interrupt({{0x00, 0x3B}});
    ASSERT_EQ(kbd_in, 2);
    EXPECT_EQ(kbd_get(), 0xE0);
    EXPECT_EQ(kbd_get(), 0x00);
    EXPECT_EQ(kbd_hit(), 0);
}

TEST_F(Keyboard, OnlyTheOlderOfTwoKeysReachesTheRing) {
    interrupt({{'a', 0x1E}, {'b', 0x30}});
    EXPECT_TRUE(bios_empty());
    EXPECT_EQ(kbd_get(), 'a');
    EXPECT_EQ(kbd_hit(), 0);
}

TEST_F(Keyboard, FullRingLeavesTheKeyInTheBiosBuffer) {
    // Fills the ring: with kbd_out at 0 and kbd_in at 255, one more key would wrap kbd_in to 0 and
    // make the ring look empty.
    for (int i = 1; i <= 255; i++) interrupt({{uint8_t(i), 0}});
    interrupt({{'z', 0x2C}});
    EXPECT_FALSE(bios_empty());
    interrupt(); // its release: still no room
    EXPECT_FALSE(bios_empty());
    EXPECT_EQ(kbd_get(), 1);
    interrupt(); // the next interrupt finds room
    EXPECT_TRUE(bios_empty());
    for (int i = 2; i <= 255; i++) ASSERT_EQ(kbd_get(), i);
    EXPECT_EQ(kbd_get(), 'z');
    EXPECT_EQ(kbd_hit(), 0);
}

// Each key is taken before the next comes, so the ring never fills while both indices pass 255
// twice: 600 - 2 * 256 leaves 88.
TEST_F(Keyboard, IndicesWrapAround) {
    for (int i = 0; i < 600; i++) {
        interrupt({{uint8_t(i * 7), 0}});
        ASSERT_EQ(kbd_get(), uint8_t(i * 7)) << i;
    }
    EXPECT_EQ(kbd_in, 600 % 256);
    EXPECT_EQ(kbd_out, 600 % 256);
}

} // namespace
