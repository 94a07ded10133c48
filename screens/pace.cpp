/*
 * Turns a speed asked and a speed kept into text; one shortfall test decides for both the panel
 * and the note whether the speed kept is named.
 */
#include "pace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "messages.h"

std::string speed_text(double speed) {
    char buf[64];
    if (speed < 1) {
        double inverse = 1 / speed;
        // 0.125 inverts to exactly 8 and gives "x1/8"; 0.3 has no whole inverse and goes on to
        // "x0,3".
        if (inverse == std::floor(inverse)) {
            snprintf(buf, sizeof buf, "x1/%.0f", inverse);
            return buf;
        }
    }
    snprintf(buf, sizeof buf, "x%g", speed);
    std::string s = buf;
    std::replace(s.begin(), s.end(), '.', ',');
    return s;
}

bool pace_short(double asked, double kept) { return kept < asked * 0.95; }

namespace {
// Whole above 10, where the digits after the comma are noise.
std::string reached(double kept) {
    // 1210.4 becomes "x1210", 3.14 becomes "x3,1".
    return speed_text(kept >= 10 ? std::round(kept) : std::round(kept * 10) / 10);
}
} // namespace

std::string pace_text(double asked, double kept) {
    if (!pace_short(asked, kept)) return speed_text(asked);
    return reached(kept) + " de " + speed_text(asked);
}

std::string pace_note(double asked, double kept) {
    if (!pace_short(asked, kept)) return "";
    return msg(Msg::PACE_SHORT, reached(kept), speed_text(asked));
}
