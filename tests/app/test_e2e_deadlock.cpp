// tovra_ingenuo end to end, twenty times, in a tmux pane of 120 x 30 with
// the panel beside the text page: every run deadlocks within a minute of host
// time at x100; the cycle and its moment on the panel are those the trace's
// calls give (each philosopher blocked on a fork, holding exactly one), the
// observer's instant and the report's section; the rest runs on (clock,
// banner, the processor halted in the program's own task) and ESC ends it
// with status 0 and the terminal as it was.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "deadlock_facts.h"
#include "tmux_session.h"

namespace {

constexpr int COLS = 120, ROWS = 30, PANEL_COL = 80, PANEL_COLS = 36, PANEL_ROWS = 25;

class Deadlock : public ::testing::TestWithParam<int> {
  protected:
    TmuxSession tmux;

    std::vector<std::string> panel() {
        Screen s = parse_capture(tmux.capture());
        std::vector<std::string> rows;
        for (int r = 0; r < PANEL_ROWS && r < int(s.size()); r++)
            rows.push_back(trim(cells_text(s, r, PANEL_COL, PANEL_COLS)));
        return rows;
    }
    // The row that follows the one beginning with `head`, and that row.
    bool find(const std::string &head, std::string *row, std::string *next) {
        std::vector<std::string> p = panel();
        for (size_t r = 0; r + 1 < p.size(); r++)
            if (p[r].rfind(head, 0) == 0) {
                *row = p[r];
                *next = p[r + 1];
                return !next->empty();
            }
        return false;
    }
    std::string clock_row() { return panel().at(0); }
    std::string banner_row() {
        Screen s = parse_capture(tmux.capture());
        return s.size() > 24 ? cells_text(s, 24, 0, 80) : "";
    }
};

TEST_P(Deadlock, NamedAtOnceOnThePanelAsTheTraceTellsItAndTheRestRunsOn) {
    std::string trace = tmux.dir() + "/trace.json", report = tmux.dir() + "/report.html";
    tmux.start("env TOVRA_SPEED=100 TOVRA_TRACE=" + shell_quote(trace) +
                   " TOVRA_REPORT=" + shell_quote(report) + " " + shell_quote(PROG) + " -t",
               COLS, ROWS);
    std::string head, cycle;
    ASSERT_TRUE(eventually([&] { return find("INTERBLOQUEO a los ", &head, &cycle); }, 60))
        << tmux.plain();
    long at = ms_of(head.substr(std::string("INTERBLOQUEO a los ").size()));
    ASSERT_EQ(cycle.rfind("ciclo ", 0), 0u) << cycle;
    cycle = cycle.substr(6);

    // The machine runs on: its clock passes the moment, the banner moves,
    // and the program's own task halts the processor, nothing else to run.
    ASSERT_TRUE(eventually([&] { return ms_of(clock_row().substr(2)) > at + 5000; }))
        << tmux.plain();
    std::string banner = banner_row();
    ASSERT_TRUE(eventually([&] { return banner_row() != banner; })) << tmux.plain();
    ASSERT_TRUE(eventually([&] {
        for (const std::string &r : panel())
            if (r.find("principal") != std::string::npos &&
                r.find("ejecuta (hlt)") != std::string::npos)
                return true;
        return false;
    })) << tmux.plain();
    // Said once and kept.
    std::string head2, cycle2;
    ASSERT_TRUE(find("INTERBLOQUEO a los ", &head2, &cycle2));
    EXPECT_EQ(head2, head);

    tmux.keys("Escape");
    ASSERT_TRUE(tmux.ended()) << tmux.plain();
    EXPECT_EQ(tmux.exit_status(), 0);
    EXPECT_EQ(tmux.stty_after(), tmux.stty_before());

    auto f = deadlock_facts(trace, report);
    EXPECT_EQ(f["philosophers_blocked_on_a_fork"], "5");
    EXPECT_EQ(f["philosophers_holding_one_fork"], "5");
    EXPECT_EQ(f["forks_held"], "5");
    EXPECT_EQ(f["cycle"], cycle);
    EXPECT_EQ(f["instant_cycle"], cycle);
    EXPECT_EQ(f["report_cycle"], cycle);
    EXPECT_EQ(f["instant_ms"], std::to_string(at));
    EXPECT_EQ(f["report_ms"], std::to_string(at));
}

INSTANTIATE_TEST_SUITE_P(Twenty, Deadlock, ::testing::Range(0, 20));

} // namespace
