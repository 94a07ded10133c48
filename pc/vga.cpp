// The VGA DAC (3C6h mask, 3C8h write index, 3C9h data) and the video mode.
#include "internal.h"
#include "machine.h"

#include <atomic>
#include <cstring>
#include <ctime>

namespace {
uint8_t dac[256][3];
uint8_t dac_mask = 0xFF;
uint8_t write_index = 0;
uint8_t component = 0; // 0 red, 1 green, 2 blue of the selected register
std::atomic<uint8_t> mode{MODE_TEXT};
} // namespace

void dac_out(uint16_t port, uint8_t value) {
    if (port == 0x3C6) {
        dac_mask = value;
    } else if (port == 0x3C8) {
        write_index = value;
        component = 0;
    } else {
        dac[write_index][component] = value & 0x3F; // 6-bit converters
        if (++component == 3) {
            component = 0;
            ++write_index;
        }
    }
}

void pc_dac_read(uint8_t out[DAC_BYTES]) { std::memcpy(out, dac, sizeof dac); }
uint8_t pc_dac_mask() { return dac_mask; }
uint8_t pc_video_mode() { return mode.load(std::memory_order_acquire); }

namespace {
std::atomic<uint8_t> shown_mode{MODE_TEXT};

// The adapter has switched when the front end shows the mode; without one
// there is nobody to wait for.
void wait_until_shown(uint8_t m) {
    if (!frontend_attached()) return;
    for (int ms = 0; ms < 1000 && shown_mode.load(std::memory_order_acquire) != m; ms++) {
        timespec t = {0, 1000000};
        nanosleep(&t, nullptr);
    }
}
} // namespace

void pc_mode_shown(uint8_t m) { shown_mode.store(m, std::memory_order_release); }

void bios_setmode(uint8_t m) {
    if (m == MODE_TEXT) {
        uint8_t *page = mk_fp(0xB800, 0);
        for (int i = 0; i < TEXT_PAGE_BYTES; i += 2) page[i] = 32, page[i + 1] = 0x07;
    } else if (m == MODE_GRAPHIC) {
        std::memset(mk_fp(0xA000, 0), 0, FRAME_BYTES);
    } else {
        return; // no other mode is wired to a display
    }
    *mk_fp(0x0040, 0x0049) = m;
    mode.store(m, std::memory_order_release);
    frontend_wake();
    wait_until_shown(m);
}
