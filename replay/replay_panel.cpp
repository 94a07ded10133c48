/*
 * Draws the panel beside a replay: live_render fills it from the replay's model, then the place
 * row and the two key rows are put on top, so those calls come after it.
 */
#include "replay_panel.h"

#include <cmath>

#include "text.h"

namespace {
constexpr uint8_t A_PLACE = 0x0B, A_KEYS = 0x70, A_CUT = 0x0E;
constexpr int ROW_KEYS = 23;
// Each at most 36 columns, the width of the panel.
const char *const KEYS[2] = {
    "F5 pausa F6/\u2192 \u2190 tick ,/. registro",
    "RePág AvPág 10 s Inicio Fin r m ESC",
};
} // namespace

std::string replay_place(const Replay &r, const ReplayView &v) {
    // The position counts records already applied, so the last one shown is event(pos - 1), and at
    // 0 there is none to describe.
    size_t pos = r.pos();
    uint32_t end = r.last_ms();
    int share = end ? int(std::lround(100.0 * r.model().now().ms / end)) : 100;
    if (pos == r.size()) share = 100;
    std::string what;
    if (pos == 0)
        what = "inicio: " + v.program;
    else if (pos == r.size() && v.cut)
        what = "cortado aquí"; // the file ends without its closing bracket
    else
        what = describe(r.event(pos - 1));
    return printed("%s %zu/%zu %d%% ", v.backwards ? "\u25C4" : "\u25BA", pos, r.size(), share) +
           what;
}

void replay_render(const Replay &r, const ReplayView &v, PanelText &out) {
    live_render(r.model(), r.watch(), v.clock, out);
    bool cut_here = v.cut && r.pos() == r.size();
    out.put(REPLAY_ROW, 0, replay_place(r, v), cut_here ? A_CUT : A_PLACE);
    for (int i = 0; i < 2; i++) {
        // Blanks the row first, so that the key colours span the panel where the text is shorter.
        out.put(ROW_KEYS + i, 0, std::string(PANEL_COLS, ' '), A_KEYS);
        out.put(ROW_KEYS + i, 0, KEYS[i], A_KEYS);
    }
}
