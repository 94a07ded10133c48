// The frame scaled as the terminal shows it: each picture pixel takes the
// frame pixel at its centre, through the DAC (6-bit components widened to 8
// bits) and the pixel mask.
#pragma once

#include <cstdint>

#include "snapshot.h"

// The frame row and column under the centre of picture row y of `height`
// (column x of `width`).
int frame_row(int y, int height);
int frame_col(int x, int width);
// A part of the picture of width x height: the pixels [left, left + w) of
// rows [top, top + n). As RGBA, 4 bytes a pixel, w pixels a row; pixels at or
// past the picture's right or bottom edge are transparent.
struct PictureRect {
    int left, top, w, n;
};
void frame_rgba(const VideoSnapshot &video, int width, int height, PictureRect r, uint8_t *out);
// As frame indices, after the pixel mask; -1 past the edges.
void frame_indices(const VideoSnapshot &video, int width, int height, PictureRect r, int16_t *out);
