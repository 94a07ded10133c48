// A jump through the checkpoints rebuilds the very instant that stepping
// record by record reaches: the same video memory and the same panel, at
// instants all over a long run, in both displays.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "display.h"
#include "engine.h"
#include "pc.h"
#include "pcx.h"
#include "replay_panel.h"
#include "settings.h"
#include "trace_read.h"
#include "x11_session.h"

namespace {

// A run long enough for many checkpoints, at a fast clock.
std::string long_trace(bool text) {
    std::string dir = make_temp_dir(), trace = dir + "/largo.json";
    std::vector<std::string> argv = {PROG};
    if (text) argv.push_back("-t");
    Child live(argv, {"TOVRA_SCREEN=headless", "TOVRA_SPEED=400", "TOVRA_TRACE=" + trace}, dir,
               dir + "/out");
    const size_t RECORDS = 12 * REPLAY_INTERVAL;
    wait_until(
        [&] {
            std::string t = read_text(trace);
            size_t n = 0;
            for (size_t at = t.find("\"registro\""); at != std::string::npos;
                 at = t.find("\"registro\"", at + 1))
                n++;
            return n > RECORDS;
        },
        PATIENCE_S);
    live.write_bytes("\x1b");
    live.wait(PATIENCE_S);
    return trace;
}

struct Instant {
    std::vector<uint8_t> video;
    std::vector<std::string> panel;
};

Instant now(const Replay &r, bool text) {
    Instant i;
    i.video.assign(mk_fp(0xB800, 0), mk_fp(0xB800, 0) + 4000);
    if (!text) i.video.insert(i.video.end(), mk_fp(0xA000, 0), mk_fp(0xA000, 0) + 64000);
    PanelText p;
    ReplayView v;
    replay_render(r, v, p);
    for (int row = 0; row < PANEL_ROWS; row++) i.panel.push_back(p.row_text(row));
    return i;
}

class Seek : public ::testing::TestWithParam<bool> {};

TEST_P(Seek, AJumpGivesWhatSteppingGives) {
    pc_timer_manual(true);
    bool text = GetParam();
    std::string trace = long_trace(text);
    RecordedRun run;
    ASSERT_EQ(read_recorded_run(trace, run), "");
    ASSERT_GT(run.events.size(), 12 * REPLAY_INTERVAL);
    replay_screen(run, PICTURES);
    Replay r;
    ASSERT_EQ(r.load(run), "");
    std::mt19937 pick(7);
    std::uniform_int_distribution<size_t> any(1, r.size());
    size_t differed = 0;
    for (int k = 0; k < 40; k++) {
        size_t p = any(pick);
        SCOPED_TRACE("record " + std::to_string(p));
        r.seek(p - 1);
        Instant before = now(r, text);
        r.seek(p);
        Instant stepped = now(r, text);
        r.seek(p < r.size() / 2 ? r.size() : 0); // far away, then back by a checkpoint
        r.seek(p);
        Instant jumped = now(r, text);
        EXPECT_TRUE(stepped.video == jumped.video);
        EXPECT_EQ(stepped.panel, jumped.panel);
        differed += before.panel != stepped.panel;
    }
    // Each record moves the panel's place at least: the comparisons could fail.
    EXPECT_EQ(differed, 40u);
}

// A run of whole intervals (one run in 2048 on a real host) has no
// checkpoint at its very end: the jump there starts from the one before.
TEST(SeekToTheEnd, ARunOfWholeIntervalsGivesWhatSteppingGives) {
    pc_timer_manual(true);
    RecordedRun run;
    run.text = true;
    replay_screen(run);
    for (size_t i = 0; i < 2 * REPLAY_INTERVAL; i++) {
        Event e{};
        e.r.kind = TR_TICK;
        e.r.task = TRACE_NOBODY;
        e.r.msclock = uint32_t(i * 55);
        e.host_ns = (i + 1) * 1000;
        run.events.push_back(e);
    }
    Replay r;
    ASSERT_EQ(r.load(run), "");
    r.seek(r.size() - 1);
    r.seek(r.size());
    Instant stepped = now(r, true);
    r.seek(0);
    r.seek(r.size());
    Instant jumped = now(r, true);
    EXPECT_TRUE(stepped.video == jumped.video);
    EXPECT_EQ(stepped.panel, jumped.panel);
}

INSTANTIATE_TEST_SUITE_P(Displays, Seek, ::testing::Values(true, false),
                         [](const auto &info) { return info.param ? "Text" : "Pictures"; });

} // namespace
