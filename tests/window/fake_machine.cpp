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
uint64_t pc_trace_written() { return 0; } // nothing reports

void pc_key_event(uint8_t ch, uint8_t scan, bool press) {
    printf("key %d %d %d\n", ch, scan, press);
    fflush(stdout);
}

// The clock the host keys work, told on standard output as the keys are.
namespace {
bool paused = false;
double speed = 1;
} // namespace
void pc_clock_pause(bool on) {
    paused = on;
    printf("clock pause %d\n", on);
    fflush(stdout);
}
bool pc_clock_paused() { return paused; }
bool pc_clock_step() {
    printf("clock step %d\n", paused);
    fflush(stdout);
    return paused;
}
double pc_clock_faster(int dir) {
    speed = dir > 0 ? speed * 2 : dir < 0 ? speed / 2 : speed;
    printf("clock speed %g\n", speed);
    fflush(stdout);
    return speed;
}
void pc_capture_taken(const char *) {}

uint8_t *fake_frame() { return frame; }
void fake_set_dac(const uint8_t in[DAC_BYTES]) {
    std::lock_guard<std::mutex> hold(lock);
    memcpy(dac, in, DAC_BYTES);
}
