// The kernel panel end to end, in a tmux pane of 120 x 30 beside the text
// page or the picture in symbols: what it shows of the kernel is held against
// what the same run's trace says, tick by tick under F6; F5 lets it run on,
// F7 and F8 change its pace, a resize lays it out again.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "panel_kernel.h"
#include "shell_quote.h"
#include "tmux_session.h"

namespace {

constexpr int COLS = 120, ROWS = 30, PANEL_COLS = 36, PANEL_ROWS = 25;

struct Display {
    const char *name, *option, *env;
    int col; // where the panel stands: against the page, or at the right edge
};
const Display DISPLAYS[] = {
    {"Text", "-t", "", 80},
    {"Symbols", "", "TOVRA_SCREEN=terminal TOVRA_TERM_PICTURE=symbols", COLS - PANEL_COLS},
};

// One task as the panel or the trace tells it.
// foreground aside.
std::string visible(const Screen &s) {
    std::ostringstream out;
    for (const auto &row : s) {
        for (const Cell &c : row) {
            bool blank = c.glyph == U' ';
            out << uint32_t(c.glyph) << ':' << c.bg << c.bg_rgb << ':'
                << (blank ? "" : std::to_string(c.fg) + c.fg_rgb) << ' ';
        }
        out << '\n';
    }
    return out.str();
}

class PanelRun : public ::testing::TestWithParam<Display> {
  protected:
    TmuxSession tmux;
    std::string trace;

    void start(const std::string &env) {
        const Display &d = GetParam();
        trace = tmux.dir() + "/trace.json";
        tmux.start("cd " + shell_quote(PICTURES) + " && env TOVRA_TRACE=" + shell_quote(trace) +
                       " " + d.env + " " + env + " " + shell_quote(PROG) + " " + d.option,
                   COLS, ROWS);
    }
    Panel panel() { return panel_at(GetParam().col, 0); }
    Panel panel_at(int col, int row) {
        Screen s = parse_capture(tmux.capture());
        Panel p;
        for (int r = row; r < row + PANEL_ROWS && r < int(s.size()); r++)
            p.rows.push_back(trimmed(cells_text(s, r, col, PANEL_COLS)));
        return p;
    }
    void end() {
        tmux.keys("Escape");
        EXPECT_TRUE(tmux.ended()) << tmux.plain();
        EXPECT_EQ(tmux.exit_status(), 0);
        EXPECT_EQ(tmux.stty_after(), tmux.stty_before());
    }
};

// Paused from the start, each F6 is one tick of exactly 55 ms, and after each
// the panel's ring, sleepers and blocked keys are the kernel's as the trace
// has them; resumed, the clock runs on.
TEST_P(PanelRun, EachTickShowsTheKernelAsTheTraceHasIt) {
    start("TOVRA_PAUSE=1");
    ASSERT_TRUE(eventually([&] { return panel().paused() && panel().kernel().ring.size() == 6; }))
        << tmux.plain();
    // Until some task has blocked, for its key to be compared too.
    const int LEAST_STEPS = 40, MOST_STEPS = 300;
    long clock = panel().kernel().clock_ms;
    size_t most_blocked = 0;
    for (int step = 1; step <= LEAST_STEPS || (most_blocked == 0 && step <= MOST_STEPS); step++) {
        SCOPED_TRACE("tick " + std::to_string(step));
        long ticks = panel().ticks();
        tmux.keys("F6");
        ASSERT_TRUE(eventually([&] { return panel().ticks() == ticks + 1; })) << tmux.plain();
        Panel p;
        Kernel shown, traced;
        bool same = eventually([&] {
            p = panel();
            shown = p.kernel();
            traced = kernel_from_trace(KERNEL_STATE, trace);
            return shown == traced;
        });
        ASSERT_TRUE(same) << "panel:\n" << shown << "trace:\n" << traced << tmux.plain();
        EXPECT_TRUE(p.paused());
        EXPECT_EQ(shown.clock_ms - clock, 55) << "one tick moved the clock otherwise";
        clock = shown.clock_ms;
        most_blocked = std::max(most_blocked, shown.blocked.size());
    }
    EXPECT_GT(most_blocked, 0u) << "no task ever blocked: the keys were never compared";
    long ticks = panel().ticks();
    tmux.keys("F5");
    EXPECT_TRUE(eventually([&] {
        Panel p = panel();
        return !p.paused() && p.ticks() > ticks + 5;
    })) << tmux.plain();
    end();
}

// The host time the system's clock took for its last ticks, from the trace:
// each halt of the main task ends at a tick, stamped with both clocks.
struct Pace {
    double host_us = 0;
    long clock_ms = 0;
};
Pace last_halt(const std::string &trace) {
    std::string line =
        shell_output("grep '\"name\":\"hlt\"' " + shell_quote(trace) + " | tail -n 1");
    std::smatch m;
    static const std::regex r("\"ts\":([0-9.]+).*\"dur\":([0-9.]+).*\"msclock\":(\\d+)");
    if (!std::regex_search(line, m, r)) return {};
    return {std::stod(m[1]) + std::stod(m[2]), std::stol(m[3])};
}

// F8 twice is four times the PC's rate and F7 four times then a quarter:
// the system's clock then runs at that rate of the host's, as the banner
// does, measured over enough ticks that a loaded host cannot break it.
TEST_P(PanelRun, SlowerAndFasterChangeThePaceByTheirFactor) {
    start("");
    ASSERT_TRUE(eventually([&] { return panel().ticks() > 5; })) << tmux.plain();
    struct Step {
        const char *keys, *label;
        double factor;
        int ticks;
    } steps[] = {{"", "x1", 1, 40}, {"F8 F8", "x4", 4, 160}, {"F7 F7 F7 F7", "x1/4", 0.25, 12}};
    for (const Step &s : steps) {
        SCOPED_TRACE(s.label);
        if (*s.keys) tmux.keys(s.keys);
        ASSERT_TRUE(eventually([&] { return panel().speed() == s.label; })) << tmux.plain();
        Pace from, to;
        // The first halt wholly at the new rate.
        ASSERT_TRUE(eventually([&] { return (from = last_halt(trace)).clock_ms > 0; }));
        long first = from.clock_ms;
        ASSERT_TRUE(eventually([&] { return last_halt(trace).clock_ms > first; }));
        from = last_halt(trace);
        ASSERT_TRUE(eventually(
            [&] { return (to = last_halt(trace)).clock_ms >= from.clock_ms + 55 * s.ticks; }, 120));
        double rate = (to.clock_ms - from.clock_ms) / ((to.host_us - from.host_us) / 1000.0);
        // A tick is 55 ms of the system's clock and 54.925 of the PC's.
        double factor = rate * 54.925 / 55;
        EXPECT_NEAR(factor / s.factor, 1.0, 0.15) << "ran at " << factor << " times the PC's rate";
    }
    end();
}

// A resize while the panel shows, paused so that nothing else moves: too
// narrow it gives way to a line that says what would bring it back, and
// the page stays whole; back at its size every cell is as it was.
TEST_P(PanelRun, ResizedTheScreenIsLaidOutAgainAndNeverCorrupted) {
    start("TOVRA_PAUSE=1");
    ASSERT_TRUE(eventually([&] { return panel().paused() && panel().kernel().ring.size() == 6; }))
        << tmux.plain();
    for (int i = 0; i < 3; i++) tmux.keys("F6");
    ASSERT_TRUE(eventually([&] { return panel().ticks() == 3; })) << tmux.plain();
    std::string before;
    // Two captures alike: the last look has drawn all it will.
    ASSERT_TRUE(eventually([&] {
        std::string a = visible(parse_capture(tmux.capture()));
        return a == visible(parse_capture(tmux.capture())) && !(before = a).empty();
    }));
    struct Size {
        int cols, rows;
        const char *shows; // on the screen once it is laid out
    } sizes[] = {{100, 30, "amplíe el terminal a"},
                 {COLS, ROWS, "F9 panel"},
                 {90, 60, "F9 panel"},
                 {COLS, ROWS, "F9 panel"}};
    for (const Size &z : sizes) {
        SCOPED_TRACE(std::to_string(z.cols) + " x " + std::to_string(z.rows));
        tmux.resize(z.cols, z.rows);
        ASSERT_TRUE(eventually([&] {
            return tmux.pane("#{window_width}") == std::to_string(z.cols) && tmux.shows(z.shows);
        })) << tmux.plain();
        if (z.cols == 90) {
            // Below the screen where the rows are there.
            int row = std::string(GetParam().name) == "Text" ? 25 : 60 - 1 - PANEL_ROWS;
            EXPECT_TRUE(eventually([&] { return panel_at(0, row).ticks() == 3; })) << tmux.plain();
        }
        if (z.cols == COLS) {
            std::string now;
            EXPECT_TRUE(eventually([&] {
                return (now = visible(parse_capture(tmux.capture()))) == before;
            })) << tmux.capture();
        }
    }
    end();
}

INSTANTIATE_TEST_SUITE_P(Displays, PanelRun, ::testing::ValuesIn(DISPLAYS),
                         [](const auto &i) { return std::string(i.param.name); });

} // namespace
