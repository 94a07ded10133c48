// The few virtual PC calls that the window reads and writes, for driving the
// window alone: a frame and DAC the probe fills, key events printed.
#include "fake_machine.h"

#include "../../pc/machine.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace {
uint8_t text_page[4000];
uint8_t frame[64000];
uint8_t dac[768];
std::mutex lock;
} // namespace

uint8_t pc_video_mode() {
    return 0x13;
}
const uint8_t *pc_text_page() {
    return text_page;
}
const uint8_t *pc_frame() {
    return frame;
}
void pc_dac_read(uint8_t out[768]) {
    std::lock_guard<std::mutex> hold(lock);
    memcpy(out, dac, 768);
}
uint8_t pc_dac_mask() {
    return 0xFF;
}
uint32_t pc_video_generation() {
    return 1;
}
bool pc_keyboard_hooked() {
    return true;
}

void pc_key_event(uint8_t ch, uint8_t scan, bool press) {
    printf("key %d %d %d\n", ch, scan, press);
    fflush(stdout);
}

uint8_t *fake_frame() {
    return frame;
}
void fake_set_dac(const uint8_t in[768]) {
    std::lock_guard<std::mutex> hold(lock);
    memcpy(dac, in, 768);
}
