#include "read_states.h"

#include <algorithm>

namespace {

// Near enough to be read as the label colour: 256-colour terminals show it
// as xterm's nearest, a few steps away; mixed colours of a cell lie further.
constexpr double NEAR = 24;

bool shows(const Shown &s, Rgb colour) {
    return distance(s.a, colour) < NEAR || distance(s.b, colour) < NEAR;
}

} // namespace

int read_state(const Scenes &scenes, int phil, int cols, int rows, const CellAt &cell) {
    int seen = -1, count = 0;
    for (int st = 0; st < 3; st++) {
        const Box &b = scenes.marks[phil][st];
        const uint8_t *dac = STATE_DAC[st];
        Rgb colour{dac[0] << 2 | dac[0] >> 4, dac[1] << 2 | dac[1] >> 4, dac[2] << 2 | dac[2] >> 4};
        bool found = false;
        for (int r = b.y0 * rows / 200; r <= b.y1 * rows / 200 && r < rows && !found; r++)
            for (int c = b.x0 * cols / 320; c <= b.x1 * cols / 320 && c < cols && !found; c++)
                found = shows(cell(c, r), colour);
        if (found) seen = st, count++;
    }
    return count == 1 ? seen : -1;
}
