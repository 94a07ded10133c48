#include "display.h"

#include "console.h"
#include "settings.h"
#include "state.h"
#include "state_look.h"

PcxImage table_pic;
PcxImage phil_pic[PHILOSOPHERS];
PcxImage banner_pic;

// Back to front: a later sprite covers an earlier one.
const Sprite SPRITES[PHILOSOPHERS] = {
    {0, 153, 45, 63, 141}, {4, 43, 44, 93, 154},   {1, 205, 42, 115, 158},
    {3, 0, 38, 125, 162},  {2, 157, 35, 142, 165},
};

struct Label {
    const char *text;
    uint8_t attr;
};
// Eleven cells each, so a new label always covers the old one.
static const Label LABELS[3] = {{"Pensando.  ", STATE_LOOK[THINKING].attr},
                                {"Hambriento.", STATE_LOOK[HUNGRY].attr},
                                {"Comiendo.  ", STATE_LOOK[EATING].attr}};

// A hungry philosopher of the fork builds who holds one fork says which, in
// the hungry colour and the same eleven cells.
static const char *const HOLDING_TEXT[3] = {nullptr, "Tenedor izq", "Tenedor der"};

static void draw_labels() {
    for (int i = 0; i < PHILOSOPHERS; i++) {
        const Label &l = LABELS[state[i]];
        const char *text = l.text;
        if (state[i] == HUNGRY && (holding[i] == FORK_LEFT || holding[i] == FORK_RIGHT))
            text = HOLDING_TEXT[holding[i]];
        putstr(text, labelpos[i].col, labelpos[i].row, l.attr);
    }
}

// The frame of a philosopher's sheet: his state, or in the fork builds the
// hungry frame with one fork in hand, after the three states.
enum : int16_t { FRAME_LEFT_FORK = 3, FRAME_RIGHT_FORK = 4 };
static int16_t frame_of(int16_t i) {
    if (state[i] == HUNGRY && holding[i] == FORK_LEFT) return FRAME_LEFT_FORK;
    if (state[i] == HUNGRY && holding[i] == FORK_RIGHT) return FRAME_RIGHT_FORK;
    return state[i];
}

static void draw_scene() {
    blit_image(table_pic);
    for (const Sprite &s : SPRITES) {
        int16_t x0 = static_cast<int16_t>(frame_of(s.phil) * s.w);
        blit_sprite(s.x, s.y, x0, 0, static_cast<int16_t>(x0 + s.w - 1),
                    static_cast<int16_t>(s.h - 1), phil_pic[s.phil]);
    }
    flip();
}

void draw_states() {
    if (textmode)
        draw_labels();
    else
        draw_scene();
}

void draw_caption(int16_t i) {
    const LabelPos &p = labelpos[i];
    putstr("filosofo", p.col, static_cast<int16_t>(p.row - 1), 0x07);
    putcell(static_cast<uint8_t>('1' + i), static_cast<int16_t>(p.col + 9),
            static_cast<int16_t>(p.row - 1), 0x07);
}
