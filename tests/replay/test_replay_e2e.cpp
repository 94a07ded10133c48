// A run recorded with F12 captures at known ticks, then replayed: at each
// capture's mark the replay's own F12 capture is the live one byte for byte,
// and its panel is the kernel that the trace up to the mark rebuilds; ticks
// stepped back give the screens and panels that stepping forward gave.
#include <gtest/gtest.h>

#include <fstream>

#include "decode.h"
#include "font.h"
#include "panel_read.h"
#include "replay_run.h"

namespace {

struct Display {
    const char *name;
    std::vector<std::string> args;
};
const Display DISPLAYS[] = {{"Text", {"-t"}}, {"Pictures", {}}};

// Late enough that every task has run: the trace names a task at its first run.
const std::vector<int> TICKS = {30, 64};

class Replayed : public ::testing::TestWithParam<Display> {
  protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(record_run(PROG, GetParam().args, TICKS, live, why)) << why;
        marks = trace_marks(live.trace);
        ASSERT_EQ(marks.at.size(), TICKS.size()) << "the trace does not mark every capture";
    }
    LiveRecording live;
    TraceMarks marks;
};

TEST_P(Replayed, EachCaptureIsTheLiveOneWithTheKernelOfTheTrace) {
    ReplayRun replay(live.trace);
    for (size_t k = 0; k < marks.at.size(); k++) {
        SCOPED_TRACE("capture " + std::to_string(k + 1));
        Panel p;
        long want = long(marks.at[k]);
        ASSERT_TRUE(replay.move(
            "m", [&](long at) { return at == want; }, p))
            << "the replay never stood at record " << want << "\n"
            << replay.output();
        std::string shot = replay.shot(keys::F12);
        ASSERT_FALSE(shot.empty()) << replay.output();
        EXPECT_TRUE(file_bytes(shot) == file_bytes(live.shots[k]))
            << shot << " is not " << live.shots[k];
        Kernel traced =
            kernel_from_trace(KERNEL_STATE, trace_until(live.trace, k, replay.dir + "/until.json"));
        EXPECT_EQ(p.kernel(), traced) << "panel:\n" << p.kernel() << "trace:\n" << traced;
        EXPECT_EQ(p.ticks(), TICKS[k]);
        EXPECT_TRUE(p.paused());
    }
    EXPECT_EQ(replay.end(), 0) << replay.output();
}

TEST_P(Replayed, StepsBackGiveTheScreensThatStepsForwardGave) {
    const int STEPS = 6;
    ReplayRun replay(live.trace);
    Panel p;
    long mark = long(marks.at[0]);
    ASSERT_TRUE(replay.move(
        "m", [&](long at) { return at == mark; }, p))
        << replay.output();
    std::vector<long> places = {mark};
    std::vector<std::string> screens = {file_bytes(replay.shot(keys::F12))};
    std::vector<std::vector<std::string>> panels = {p.rows};
    for (int i = 1; i <= STEPS; i++) {
        long from = places.back();
        ASSERT_TRUE(replay.move(
            keys::RIGHT, [&](long at) { return at > from; }, p))
            << replay.output();
        places.push_back(ReplayRun::place(p));
        screens.push_back(file_bytes(replay.shot(keys::F12)));
        panels.push_back(p.rows);
    }
    for (int i = STEPS - 1; i >= 0; i--) {
        SCOPED_TRACE("back to step " + std::to_string(i));
        long from = ReplayRun::place(p);
        ASSERT_TRUE(replay.move(
            keys::LEFT, [&](long at) { return at < from; }, p))
            << replay.output();
        EXPECT_EQ(ReplayRun::place(p), places[size_t(i)]);
        EXPECT_TRUE(file_bytes(replay.shot(keys::F12)) == screens[size_t(i)]);
        EXPECT_EQ(p.rows, panels[size_t(i)]);
    }
    // Moved, the screens moved too: the comparisons above could fail.
    EXPECT_TRUE(screens.front() != screens.back()) << "the screen never changed";
    EXPECT_EQ(replay.end(), 0) << replay.output();
}

INSTANTIATE_TEST_SUITE_P(Displays, Replayed, ::testing::ValuesIn(DISPLAYS),
                         [](const auto &info) { return std::string(info.param.name); });

// Every key of the replay moves it where the panel's key line says, and r
// turns the direction in which the clock's ticks (here F6) take it.
TEST(ReplayKeys, EachMovesWhereItSays) {
    LiveRecording live;
    std::string why;
    // A second capture, so that ticks follow the first.
    ASSERT_TRUE(record_run(PROG, {"-t"}, {30, 34}, live, why)) << why;
    TraceMarks marks = trace_marks(live.trace);
    long all = long(marks.records), mark = long(marks.at.at(0));
    ReplayRun replay(live.trace);
    Panel p;
    long back = -1;
    // The direction is awaited before F6: the virtual PC takes its own keys
    // at once, the replay's in their turn.
    struct Step {
        std::string key;
        std::function<bool(long)> at;
        bool backwards;
    } steps[] = {
        {"", [](long at) { return at == 0; }, false},
        {keys::END, [&](long at) { return at == all; }, false},
        {keys::HOME, [](long at) { return at == 0; }, false},
        {".", [](long at) { return at == 1; }, false},
        {".", [](long at) { return at == 2; }, false},
        {",", [](long at) { return at == 1; }, false},
        {"m", [&](long at) { return at == mark; }, false},
        {keys::LEFT, [&](long at) { return at > 0 && at < mark && (back = at); }, false},
        {keys::RIGHT, [&](long at) { return at == mark; }, false},
        {"r", [&](long at) { return at == mark; }, true},
        {keys::F6, [&](long at) { return at == back; }, true},
        {"r", [&](long at) { return at == back; }, false},
        {keys::F6, [&](long at) { return at == mark; }, false},
        {keys::PGDN, [&](long at) { return at == all; }, false}, // the run is shorter than 10 s
        {"\x1b[5~", [](long at) { return at == 0; }, false},     // PgUp
    };
    for (const Step &s : steps) {
        SCOPED_TRACE("after " + s.key.substr(s.key[0] == 27));
        auto there = [&](long at) {
            return s.at(at) && (p.row(12).rfind("\u25C4", 0) == 0) == s.backwards;
        };
        ASSERT_TRUE(replay.move(s.key, there, p)) << p.row(12) << "\n" << replay.output();
        EXPECT_EQ(ReplayRun::total(p), all);
    }
    EXPECT_EQ(replay.end(), 0) << replay.output();
}

// The picture run replayed in a real window: taken by its keys to the
// capture's mark, its F12 is the live one and the window shows that frame.
TEST(ReplayWindow, ShowsTheSceneOfTheMarkInItsWindow) {
    ASSERT_TRUE(have_programs({"Xvfb", "xdotool", "import"})) << "Xvfb, xdotool and ImageMagick";
    LiveRecording live;
    std::string why;
    ASSERT_TRUE(record_run(PROG, {}, {30}, live, why)) << why;
    long mark = long(trace_marks(live.trace).at.at(0));
    Xvfb x;
    ASSERT_TRUE(x.ok()) << "Xvfb did not start on " << x.display();
    std::string dir = make_temp_dir(), out = dir + "/out";
    Child replay({REPLAY, live.trace},
                 {"DISPLAY=" + x.display(), "TOVRA_SCREEN=auto", "TOVRA_CAPTURE_DIR=" + dir}, dir,
                 out);
    std::string id = find_window(x, replay.id(), PATIENCE_S);
    ASSERT_FALSE(id.empty()) << read_text(out);
    Font font;
    ASSERT_TRUE(font_load(FONT_PATH, font, why)) << why;
    int taken = 0;
    auto shot = [&](const char *key) {
        x.run("xdotool windowfocus --sync " + id + " key " + key);
        char name[32];
        snprintf(name, sizeof name, "/capture-%04d.png", ++taken);
        std::string path = dir + name;
        // A capture is whole once it decodes; its note goes to standard error.
        wait_until([&] { return read_text(out).find(path) != std::string::npos; }, PATIENCE_S);
        return path;
    };
    x.run("xdotool windowfocus --sync " + id + " key m");
    Panel p;
    ASSERT_TRUE(wait_until(
        [&] {
            Decoded d;
            if (!decode_png_file(shot("F4"), d)) return false;
            p.rows = panel_read(d, font);
            for (std::string &row : p.rows) row = trimmed(row);
            return ReplayRun::place(p) == mark;
        },
        PATIENCE_S))
        << "the window never stood at record " << mark << "\n"
        << read_text(out);
    std::string frame_path = shot("F12");
    EXPECT_TRUE(file_bytes(frame_path) == file_bytes(live.shots[0]))
        << frame_path << " is not " << live.shots[0];
    Decoded frame;
    ASSERT_TRUE(decode_png_file(frame_path, frame));
    ASSERT_EQ(frame.palette.size(), 768u);
    EXPECT_TRUE(wait_until(
        [&] {
            return window_mismatches(x, id, dir + "/shot.png", frame.pixels.data(),
                                     frame.palette.data()) == 0;
        },
        PATIENCE_S))
        << "the window does not show the frame of the mark (" << dir << "/shot.png)";
    x.run("xdotool windowfocus --sync " + id + " key Escape");
    EXPECT_EQ(replay.wait(PATIENCE_S), 0) << read_text(out);
}

} // namespace
