// The state display: the philosophers in the text or the picture display.
#pragma once

#include <cstdint>

#include "pcx.h"
#include "state.h"

// The seven pictures, loaded at start-up in the picture display only.
extern PcxImage table_pic;
extern PcxImage phil_pic[PHILOSOPHERS];
extern PcxImage banner_pic;

// Redraws every philosopher from `state`: labels, or the whole scene.
void draw_states();
// Text display: "filosofo N" above philosopher i's label; drawn once by its task.
void draw_caption(int16_t i);

// Where philosopher `phil` is drawn in the picture scene, in drawing order.
struct Sprite {
    int16_t phil, x, y, w, h;
};
extern const Sprite SPRITES[PHILOSOPHERS];
