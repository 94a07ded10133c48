// The panel beside a replay: the kernel as the live panel showed it at the
// replay's instant, where the replay stands, and its keys.
#pragma once

#include "engine.h"
#include "live.h"
#include "panel.h" // the front ends' panel surface

struct ReplayView {
    LiveClock clock;
    bool backwards = false; // playing towards the start
    bool cut = false;       // the trace ends before its closing bracket
    std::string program;    // who wrote the trace, and its version
};

// The row of the replay's place, between the tasks and the objects.
constexpr int REPLAY_ROW = 12;
void replay_render(const Replay &r, const ReplayView &v, PanelText &out);
// What the place row says at `pos`: "► 12/345 3% tick 55".
std::string replay_place(const Replay &r, const ReplayView &v);
