// The model on record streams the real kernel seldom or never makes: the
// scheduler idling with no task ready, records lost to a full queue, two
// neighbours eating at once. What it tells its listeners and what the report
// then says.
#include "observe.h"
#include "report.h"
#include "tef.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

// Feeds hand-made records to a model. The host clock moves on 1000 ns before each stamp, so the
// first record is at 2000; the model reports times relative to it, which makes the fourth record
// @3000.
struct Feed {
    Model model;
    uint64_t ns = 1000;
    void put(uint8_t kind, uint8_t flags, uint64_t a, uint32_t b = 0, uint32_t c = 0,
             uint32_t ms = 0, uint16_t task = TRACE_NOBODY, uint32_t dropped = 0) {
        Event e{};
        e.r = TraceRecord{kind, flags, task, ms, a, b, c, 0, 0};
        e.host_ns = ns += 1000;
        e.dropped = dropped;
        model.apply(e);
    }
};

// What a listener was told, one line each.
struct Told : Listener {
    std::vector<std::string> lines;
    void run_began(const Model &m, const TaskView &t) override {
        lines.push_back("runs " + std::to_string(t.key) + " @" + std::to_string(m.now().ns));
    }
    // The end is taken from the stamp passed in, not from now(), because a task may have stopped
    // before the record that tells why arrives.
    void run_ended(const Model &, const TaskView &t, uint8_t why, const Stamp &at) override {
        lines.push_back("stops " + std::to_string(t.key) + " " + why_name(why) + " @" +
                        std::to_string(at.ns));
    }
    void halted(const Model &m, uint32_t, bool scheduler, const Stamp &from) override {
        lines.push_back(std::string(scheduler ? "idle " : "halt ") + std::to_string(from.ns) + "-" +
                        std::to_string(m.now().ns));
    }
    void lost(const Model &, uint32_t n) override { lines.push_back("lost " + std::to_string(n)); }
    void neighbours_ate(const Model &, int i, int j) override {
        lines.push_back("neighbours " + std::to_string(i) + " " + std::to_string(j));
    }
};

TEST(Model, SchedulerIdleStopsTheTaskWhenItBeginsAndTheSwitchTellsWhy) {
    Feed f;
    Told told;
    f.model.listen(&told);
    f.put(TR_TASK_CREATED, TRACE_ADOPTED, 0);      // ns 2000
    f.put(TR_TASK_CREATED, 0, 1);                  // 3000
    f.put(TR_SWITCH, TRACE_SLICE, 0, 0, 1, 55);    // 4000: 1 runs
    f.put(TR_IDLE, TRACE_ENTER, 0, 0, 0, 55);      // 5000: nothing ready once 1 sleeps
    f.put(TR_TICK, 0, 0, 0, 0, 110);               // 6000
    f.put(TR_IDLE, 0, 0, 0, 0, 110);               // 7000
    f.put(TR_SWITCH, TRACE_SLEEP, 200, 1, 0, 110); // 8000: the walk found main
    // The idle stretch is reported up to the tick at 4000, and the idle exit at 5000 adds no line.
    // Task 1's stop comes after it in the list yet is dated 3000, when idling began, because its
    // reason arrives with the switch at 6000.
    std::vector<std::string> want = {
        "runs 0 @0",      "stops 0 rodaja agotada @2000", "runs 1 @2000",
        "idle 3000-4000", "stops 1 duerme @3000",         "runs 0 @6000"};
    EXPECT_EQ(told.lines, want);
    EXPECT_EQ(f.model.task(1)->state, TaskState::SLEEPING);
    // The wake time comes from the switch record's first value, 200.
    EXPECT_EQ(f.model.task(1)->wake, 200u);
    EXPECT_EQ(f.model.ticks, 1u);
    EXPECT_EQ(f.model.switches, 2u);
}

// Ended while the scheduler idles, before the switch that says why the task
// stopped (ESC or a signal as the start-up's first task sleeps): the task's
// run is still closed, at the idling's start, and the trace's last slice too.
TEST(Model, ARunEndedWhileTheSchedulerIdlesClosesTheStoppedTask) {
    Feed f;
    Told told;
    f.model.listen(&told);
    std::string trace;
    char *buf = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&buf, &size);
    TefWriter tef(out);
    f.model.listen(&tef);
    f.put(TR_TASK_CREATED, TRACE_ADOPTED, 0);   // ns 2000
    f.put(TR_TASK_CREATED, 0, 1);               // 3000
    f.put(TR_SWITCH, TRACE_SLICE, 0, 0, 1, 55); // 4000: 1 runs
    f.put(TR_IDLE, TRACE_ENTER, 0, 0, 0, 55);   // 5000: nothing ready, the end comes
    f.model.finish();
    tef.end(f.model, "interrumpido (SIGINT)");
    fclose(out);
    trace.assign(buf, size);
    free(buf);
    std::vector<std::string> want = {"runs 0 @0", "stops 0 rodaja agotada @2000", "runs 1 @2000",
                                     "idle 3000-3000", "stops 1 fin del registro @3000"};
    EXPECT_EQ(told.lines, want);
    auto count = [&](const std::string &s) {
        size_t n = 0;
        for (size_t at = trace.find(s); at != std::string::npos; at = trace.find(s, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("\"ph\":\"B\""), count("\"ph\":\"E\"")) << trace;
}

TEST(Model, LostRecordsAreCountedAndTheRunningTaskFoundAgain) {
    Feed f;
    Told told;
    f.model.listen(&told);
    f.put(TR_TASK_CREATED, TRACE_ADOPTED, 0);
    f.put(TR_TASK_CREATED, 0, 1);
    // The switch to task 1 was lost; its next record shows it running.
    f.put(TR_SEM_SIGNAL, 0, 0x1234, 1, 0, 55, 1, 3);
    EXPECT_EQ(f.model.lost, 3u);
    // The record names task 1 as its own, which is enough for the model to replace task 0. The
    // stop and the new run are both dated at this record, 2000, with the loss told first.
    EXPECT_EQ(f.model.running(), 1u);
    std::vector<std::string> want = {"runs 0 @0", "lost 3", "stops 0 registros perdidos @2000",
                                     "runs 1 @2000"};
    EXPECT_EQ(told.lines, want);
}

// Eating records as a broken protocol would leave them.
void eat(Feed &f, int i, uint32_t ms) {
    // Neither call returns the philosopher to thinking, so the first one is still eating when the
    // second starts.
    f.put(TR_PHIL, 0, uint64_t(i), PHIL_HUNGRY, 0, ms);
    f.put(TR_PHIL, 0, uint64_t(i), PHIL_EATING, 0, ms + 55);
}

std::string page_of(const Model &m, const Report &r) {
    char *text = nullptr;
    size_t len = 0;
    FILE *out = open_memstream(&text, &len);
    r.write(out, m, "prueba", "el programa terminó");
    // The stream's buffer and length are settled by closing it, so this precedes the copy; the
    // buffer is then ours to free.
    fclose(out);
    std::string s(text, len);
    free(text);
    return s;
}

TEST(Model, NeighboursEatingBreakTheInvariantAndTheReportSaysWhenAndWho) {
    struct Case {
        int first, second;
        bool broken;
    } cases[] = {{0, 2, false}, {0, 1, true}, {4, 0, true}, {1, 3, false}, {3, 2, true}};
    for (const Case &c : cases) {
        Feed f;
        Report report;
        Told told;
        f.model.listen(&report);
        f.model.listen(&told);
        f.put(TR_TASK_CREATED, TRACE_ADOPTED, 0);
        eat(f, c.first, 1000);
        eat(f, c.second, 2000);
        f.model.finish();
        EXPECT_EQ(f.model.broken, c.broken) << c.first << " and " << c.second;
        std::string page = page_of(f.model, report);
        if (!c.broken) {
            EXPECT_NE(page.find("data-cumple=\"sí\""), std::string::npos);
            continue;
        }
        std::string line = "neighbours " + std::to_string(c.second) + " " + std::to_string(c.first);
        EXPECT_EQ(std::count(told.lines.begin(), told.lines.end(), line), 1);
        EXPECT_EQ(f.model.broken_at.ms, 2055u);
        char who[80];
        snprintf(who, sizeof who, "filósofo %d y filósofo %d comieron a la vez",
                 std::min(c.first, c.second) + 1, std::max(c.first, c.second) + 1);
        EXPECT_NE(page.find("data-cumple=\"no\" data-msclock=\"2055\""), std::string::npos);
        EXPECT_NE(page.find(who), std::string::npos) << page.substr(0, 2000);
    }
}

// The report's cells: times rounded to the unit they show, counts from five
// digits grouped by threes, the rate per second of the kernel's clock.
TEST(Report, FiguresRoundedAndGroupedAsShown) {
    struct Case {
        uint32_t last_ms, ticks;
        const char *duration, *ticks_shown;
    } cases[] = {
        {5995605, 3, "1 h 39 min 56 s", "3"},
        {5995400, 9999, "1 h 39 min 55 s", "9999"},
        {59949, 12345, "59,9 s", "12\u00A0345"},
        {59950, 1234567, "1 min 00 s", "1\u00A0234\u00A0567"},
    };
    for (const Case &c : cases) {
        Feed f;
        Report report;
        f.model.listen(&report);
        f.put(TR_TASK_CREATED, TRACE_ADOPTED, 0);
        for (uint32_t t = 1; t <= c.ticks; t++)
            f.put(TR_TICK, 0, 0, 0, 0, t == c.ticks ? c.last_ms : t, 0);
        std::string page = page_of(f.model, report);
        auto cell = [&](const std::string &id) {
            size_t at = page.find("id=\"" + id + "\"");
            if (at == std::string::npos) return std::string("?");
            size_t from = page.find('>', at) + 1;
            return page.substr(from, page.find('<', from) - from);
        };
        EXPECT_EQ(cell("k-duracion"), c.duration) << c.last_ms;
        EXPECT_EQ(cell("k-ticks"), c.ticks_shown) << c.ticks;
    }
    Feed f;
    Report report;
    EXPECT_NE(page_of(f.model, report).find("cambios de tarea por segundo del reloj del núcleo"),
              std::string::npos);
}

// A task's row in the timeline of the last minutes: its states show under its
// marks. The program's own task runs at every tick; over a long run its
// marks outnumber the plot's columns, and drawn full height they turned its
// row solid black. Each case runs the two tasks by turns for a while.
TEST(Report, ATaskThatRunsAtEveryTickKeepsItsRowsStatesInView) {
    const int ROW_H = 16;
    struct Case {
        uint32_t ticks, every; // the run's ticks; the main task runs at every `every`th
        bool short_marks;
    } cases[] = {
        {200, 1, false},   // 11 s: marks four columns and more apart
        {5000, 25, false}, // 4.6 min, every 1.4 s: 130 marks in the last 3 min
        {5000, 1, true},   // 4.6 min at every tick: 3273 marks in 880 columns
        {100000, 1, true}, // an hour and a half
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.ticks) + " ticks, every " + std::to_string(c.every));
        Feed f;
        Report report;
        f.model.listen(&report);
        f.put(TR_TASK_CREATED, TRACE_ADOPTED, 0);
        f.put(TR_TASK_CREATED, 0, 1);
        for (uint32_t t = 1; t <= c.ticks; t++) {
            f.put(TR_TICK, 0, 0, 0, 0, t * 55, 0);
            if (t % c.every) continue;
            f.put(TR_SWITCH, TRACE_SLICE, 0, 0, 1, t * 55, 0);
            f.put(TR_SWITCH, TRACE_SLICE, 0, 1, 0, t * 55, 1);
        }
        f.model.finish();
        std::string page = page_of(f.model, report);
        size_t svg = page.find("id=\"linea-detalle\"");
        ASSERT_NE(svg, std::string::npos);
        size_t row = page.find("data-tarea=\"0\"", svg);
        ASSERT_NE(row, std::string::npos);
        std::string g = page.substr(row, page.find("</g>", row) - row);
        std::set<int> xs;
        int marks = 0, tallest = 0;
        for (size_t at = g.find("class=\"marca\""); at != std::string::npos;
             at = g.find("class=\"marca\"", at + 1)) {
            int x1, y1, x2, y2;
            ASSERT_EQ(sscanf(g.c_str() + at,
                             "class=\"marca\" x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\"", &x1, &y1,
                             &x2, &y2),
                      4);
            marks++;
            xs.insert(x1);
            tallest = std::max(tallest, y2 - y1);
        }
        EXPECT_GT(marks, 0);
        EXPECT_EQ(size_t(marks), xs.size()) << "two marks in one column";
        if (c.short_marks)
            EXPECT_LE(tallest, ROW_H / 4) << "the marks hide the row's states";
        else
            EXPECT_GE(tallest, ROW_H / 2) << "marks that could stand apart were drawn short";
    }
}

TEST(Model, HungerIsMeasuredFromHungryToEatingAndForksGoToTheEater) {
    Feed f;
    f.put(TR_TASK_CREATED, TRACE_ADOPTED, 0);
    f.put(TR_PHIL, 0, 2, PHIL_HUNGRY, 0, 1000);
    f.put(TR_PHIL, 0, 2, PHIL_EATING, 0, 1330);
    // Fork k lies between philosophers k and k + 1, so philosopher 2 holds forks 1 and 2 while
    // fork 3 stays free.
    EXPECT_EQ(f.model.fork_holder(1), 2);
    EXPECT_EQ(f.model.fork_holder(2), 2);
    EXPECT_EQ(f.model.fork_holder(3), -1);
    f.put(TR_PHIL, 0, 2, PHIL_THINKING, 0, 2000);
    EXPECT_EQ(f.model.fork_holder(1), -1);
    f.put(TR_PHIL, 0, 2, PHIL_HUNGRY, 0, 3000);
    f.put(TR_PHIL, 0, 2, PHIL_EATING, 0, 3110);
    f.put(TR_PHIL, 0, 2, PHIL_THINKING, 0, 4000);
    f.put(TR_PHIL, 0, 2, PHIL_HUNGRY, 0, 4500); // still hungry at the end: not a completed wait
    // Brings the clock to 5000, so that finish() closes the open hunger at 500 ms.
    f.put(TR_TICK, 0, 0, 0, 0, 5000);
    f.model.finish();
    const PhilView &p = f.model.phil(2);
    EXPECT_EQ(p.meals, 2u);
    EXPECT_EQ(p.hungers, 2u);
    EXPECT_EQ(p.hunger_max, 330u);
    // Completed waits only: 330 + 110. The last 500 ms count in ms_in below but not here.
    EXPECT_EQ(p.hunger_total, 440u);
    // Thinking is counted from 0, before any record of this philosopher. The three totals, 2500,
    // 940 and 1560, add up to the full 5000 ms.
    EXPECT_EQ(p.ms_in[PHIL_THINKING], 1000u + 1000 + 500);
    EXPECT_EQ(p.ms_in[PHIL_HUNGRY], 330u + 110 + 500);
    EXPECT_EQ(p.ms_in[PHIL_EATING], 670u + 890);
}

} // namespace
