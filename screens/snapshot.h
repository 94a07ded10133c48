// The video state as one look saw it. The system goes on writing video memory
// while a front end draws, so every screen and every capture works from a
// copy taken once per look, never from the live memory: what a screen
// records as shown is then exactly what it drew, and a change made meanwhile
// is found by the next look.
#pragma once

#include <cstdint>

#include "machine.h"

struct VideoSnapshot {
    uint8_t mode = MODE_TEXT; // MODE_TEXT or MODE_GRAPHIC
    uint8_t text[TEXT_PAGE_BYTES] = {};
    uint8_t frame[FRAME_BYTES] = {};
    uint8_t dac[DAC_BYTES] = {};
    uint8_t mask = 0xFF;
    uint64_t records = 0; // the trace port's records written when the memory was read
};

// Copies the mode, both video memories, the DAC and its pixel mask, at a
// moment when the system reported nothing: the records written up to then
// tell the kernel as it was when that memory was read.
void video_snapshot(VideoSnapshot &v);

// The first and last frame rows in which a and b differ; false when none
// does. Reads no further than the FRAME_H rows of each.
bool frame_rows_differ(const uint8_t *a, const uint8_t *b, int *first, int *last);
// Whether the DAC and pixel mask of two snapshots show pixels alike.
bool same_palette(const VideoSnapshot &a, const VideoSnapshot &b);
