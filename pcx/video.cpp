// The assertions on backbuff belong to the module's behaviour, in every build.
#undef NDEBUG
#include <cassert>
#include <cstring>

#include "pcx.h"

uint8_t *backbuff;

// Rows 189-199 belong to the banner, which is drawn straight on the screen.
static const uint32_t FLIP_BYTES = 189 * 320;

void video_graphics() {
    // The expression is reported as written.
    // clang-format off
    assert(backbuff==0);
    // clang-format on
    backbuff = static_cast<uint8_t *>(track_alloc(64000));
    // Still in text mode here, so the message can be read.
    if (!backbuff) fatal(6);
    bios_setmode(0x13);
}

void video_text() {
    bios_setmode(0x03);
    track_freeall();
}

void flip() {
    assert(backbuff);
    // No tick or task switch may fall inside the copy.
    cpu_cli();
    std::memcpy(mk_fp(0xA000, 0), backbuff, FLIP_BYTES);
    cpu_sti();
}

void set_dac(int16_t index, const uint8_t *rgb) {
    port_out(0x3C6, 0xFF);
    port_out(0x3C8, static_cast<uint8_t>(index & 0xFF));
    port_out(0x3C9, rgb[0]);
    port_out(0x3C9, rgb[1]);
    port_out(0x3C9, rgb[2]);
}

void set_palette(const PcxImage &img) {
    for (int16_t i = 0; i < 256; i++) set_dac(i, img.palette[i]);
}
