// The few virtual PC calls that the window reads and writes, for driving the
// window alone: a frame and DAC the probe fills, key events printed.
#include "fake_machine.h"

#include "../../pc/machine.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace {
uint8_t text_page[TEXT_PAGE_BYTES];
uint8_t frame[FRAME_BYTES];
uint8_t dac[DAC_BYTES];
std::mutex lock;
} // namespace

uint8_t pc_video_mode() { return MODE_GRAPHIC; }
const uint8_t *pc_text_page() { return text_page; }
const uint8_t *pc_frame() { return frame; }
void pc_dac_read(uint8_t out[DAC_BYTES]) {
    std::lock_guard<std::mutex> hold(lock);
    memcpy(out, dac, DAC_BYTES);
}
uint8_t pc_dac_mask() { return 0xFF; }
bool pc_keyboard_hooked() { return true; }

void pc_key_event(uint8_t ch, uint8_t scan, bool press) {
    printf("key %d %d %d\n", ch, scan, press);
    fflush(stdout);
}

uint8_t *fake_frame() { return frame; }
void fake_set_dac(const uint8_t in[DAC_BYTES]) {
    std::lock_guard<std::mutex> hold(lock);
    memcpy(dac, in, DAC_BYTES);
}
