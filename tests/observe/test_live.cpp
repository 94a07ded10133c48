// The live panel on record streams the real run seldom makes: more tasks than
// rows, objects of no known role, the clock paused or at another speed, the
// processor halted; and its rates, over the last ticks only.
#include "live.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Feed {
    Model model;
    LiveWatch watch;
    uint64_t ns = 1000;
    Feed() { model.listen(&watch); }
    void put(uint8_t kind, uint8_t flags, uint64_t a, uint32_t b = 0, uint32_t c = 0,
             uint32_t ms = 0, uint16_t task = TRACE_NOBODY, uint64_t step_ns = 1000) {
        Event e{};
        e.r = TraceRecord{kind, flags, task, ms, a, b, c, 0, 0};
        e.host_ns = ns += step_ns;
        model.apply(e);
    }
    PanelText panel(LiveClock c = {}) {
        PanelText p;
        live_render(model, watch, c, p);
        return p;
    }
};

int row_of(const PanelText &p, const std::string &start) {
    for (int r = 0; r < PANEL_ROWS; r++)
        if (p.row_text(r).rfind(start, 0) == 0) return r;
    return -1;
}

TEST(LivePanel, WritesTimesAndSpeedsAsSpanishDoes) {
    const std::pair<uint32_t, const char *> times[] = {
        {0, "0,000 s"}, {55, "0,055 s"}, {12345, "12,345 s"}, {4294967295u, "4294967,295 s"}};
    for (auto [ms, text] : times) EXPECT_EQ(live_seconds(ms), text);
    const std::pair<double, const char *> speeds[] = {{1, "x1"},    {0.125, "x1/8"}, {0.5, "x1/2"},
                                                      {64, "x64"},  {1000, "x1000"}, {0.3, "x0,3"},
                                                      {1.5, "x1,5"}};
    for (auto [speed, text] : speeds) EXPECT_EQ(live_speed(speed), text) << speed;
}

TEST(LivePanel, HeaderTellsTheClockPausedAndItsSpeed) {
    Feed f;
    f.put(TR_TASK_CREATED, TRACE_ADOPTED, 0);
    f.put(TR_TICK, 0, 0, 0, 0, 55);
    // Running, the speed reached where it falls more than 5 % short of the one asked.
    const struct {
        double speed, kept;
        const char *row;
    } paces[] = {
        {4, 0, " t 0,055 s   x4"},
        {4, 4, " t 0,055 s   x4"},
        {4000, 3810, " t 0,055 s   x4000"},
        {4000, 3790, " t 0,055 s   x3790 de x4000"},
        {4000, 1210.4, " t 0,055 s   x1210 de x4000"},
        {64, 7.04, " t 0,055 s   x7 de x64"},
        {2, 1.26, " t 0,055 s   x1,3 de x2"},
    };
    for (const auto &p : paces)
        EXPECT_EQ(f.panel({false, p.speed, p.kept}).row_text(0), p.row) << p.speed << " " << p.kept;
    PanelText paused = f.panel({true, 0.25, 0.01});
    EXPECT_EQ(paused.row_text(0), " t 0,055 s   x1/4          en pausa");
    EXPECT_EQ(paused.attr(0, 27), 0x1E);
    EXPECT_EQ(paused.attr(0, 2), 0x1F);
}

// A window of LIVE_WINDOW ticks: switches per second of msclock, the share of
// the host's time the processor halted; nothing until the window is full.
TEST(LivePanel, RatesOverTheLastTicksOnly) {
    Feed f;
    f.put(TR_TASK_CREATED, TRACE_ADOPTED, 0);
    f.put(TR_TASK_CREATED, 0, 1);
    auto rates = [&] {
        PanelText p = f.panel();
        return p.row_text(1) + " |" + p.row_text(2);
    };
    EXPECT_EQ(rates(), "ticks 0  en los 20 últimos: |  cambios/s -  ocio -");
    uint32_t ms = 0;
    uint16_t cur = 0;
    // 1 ms from tick to tick: 0.1 ms to switch, 0.5 ms to halt, then halted
    // for 0.4 ms until the next.
    auto tick = [&](int switches, bool halt) {
        ms += 55;
        f.put(TR_TICK, 0, 0, 0, 0, ms, cur, 400000);
        for (int i = 0; i < switches; i++, cur = uint16_t(1 - cur))
            f.put(TR_SWITCH, TRACE_SLICE, 0, cur, 1u - cur, ms, cur, 100000);
        if (halt) f.put(TR_IDLE, TRACE_HALT | TRACE_ENTER, 0, 0, 0, ms, cur, 500000);
    };
    // Early ticks switch a lot and never halt: they fall out of the window.
    for (size_t i = 0; i < LIVE_WINDOW; i++) tick(4, false);
    EXPECT_EQ(rates(), "ticks 20  en los 20 últimos: |  cambios/s -  ocio -")
        << "a window not yet full";
    for (size_t i = LIVE_WINDOW; i < 30; i++) tick(4, false);
    for (size_t i = 0; i <= LIVE_WINDOW; i++) tick(1, true);
    EXPECT_EQ(rates(), "ticks 51  en los 20 últimos: |  cambios/s 18,2  ocio 40%");
}

TEST(LivePanel, TheRunningTaskHaltedSaysSo) {
    Feed f;
    f.put(TR_TASK_CREATED, TRACE_ADOPTED, 0);
    f.put(TR_IDLE, TRACE_HALT | TRACE_ENTER, 0, 0, 0, 0, 0);
    EXPECT_EQ(f.panel().row_text(4), "\u25BAprincipal   ejecuta (hlt)");
    f.put(TR_IDLE, TRACE_HALT, 0, 0, 0, 0, 0);
    EXPECT_EQ(f.panel().row_text(4), "\u25BAprincipal   ejecuta");
}

TEST(LivePanel, NothingStartedYet) {
    Feed f;
    PanelText p = f.panel();
    EXPECT_EQ(p.row_text(4), " (vacío: el núcleo no ha empezado)");
    EXPECT_EQ(p.row_text(6), " ninguna");
    EXPECT_EQ(row_of(p, "filósofos"), -1) << "no philosopher has been told of";
    EXPECT_EQ(p.row_text(23), " F5 pausa  F6 tick  F7/F8 velocidad");
    EXPECT_EQ(p.row_text(24), " F9 panel  F12 captura  F4 con panel");
    // Its bands of colour stand one column off the screen beside it.
    for (int row : {0, 23, 24}) {
        EXPECT_EQ(p.attr(row, 0) >> 4, 0) << "row " << row << " touches the screen";
        EXPECT_NE(p.attr(row, 1) >> 4, 0) << "row " << row << " has no band";
    }
}

// Ten rows hold the two headings and eight tasks, so that the sections
// below keep their places; a section cut short counts the rest in its last
// row.
TEST(LivePanel, MoreTasksThanRowsAreCounted) {
    struct Case {
        int ready, blocked;
        int ring_more;                // the ring's row that counts, or -1
        const char *ring_last, *last; // its text, and the task section's last row
    } cases[] = {{7, 1, -1, "", " tarea 7     7  ?"},
                 {8, 0, 10, " ... y 2 más", " ninguna"},
                 {9, 0, 10, " ... y 3 más", " ninguna"},
                 {4, 9, -1, "", " ... y 6 más"},
                 {9, 9, 7, " ... y 6 más", " ... y 6 más"}};
    for (const Case &c : cases) {
        Feed f;
        f.put(TR_TASK_CREATED, TRACE_ADOPTED, 0);
        for (int i = 1; i < c.ready + c.blocked; i++) f.put(TR_TASK_CREATED, 0, uint64_t(i));
        for (int i = 0; i < c.blocked; i++) {
            uint32_t key = uint32_t(c.ready + i);
            f.put(TR_SWITCH, TRACE_SLICE, 0, 0, key);
            f.put(TR_SWITCH, TRACE_BLOCK, 7, key, 0);
        }
        PanelText p = f.panel();
        SCOPED_TRACE(std::to_string(c.ready) + " ready, " + std::to_string(c.blocked) + " blocked");
        EXPECT_EQ(p.row_text(12), c.last);
        if (c.ring_more >= 0) {
            EXPECT_EQ(p.row_text(c.ring_more), c.ring_last);
        }
        int tasks = 0;
        for (int r = 4; r < 13; r++) tasks += p.row_text(r).rfind(" tarea", 0) == 0;
        EXPECT_LE(tasks, 8);
        EXPECT_EQ(row_of(p, "anillo"), 3);
    }
}

TEST(LivePanel, ObjectsOfNoRoleByTheirAddressOrId) {
    Feed f;
    f.put(TR_TASK_CREATED, TRACE_ADOPTED, 0);
    f.put(TR_SEM_SIGNAL, 0, 0x7fff1234, 3, 0, 0, 0);
    EXPECT_EQ(f.panel().row_text(13), "semáforos, valor:  0x1234 3");
    Feed g;
    g.put(TR_TASK_CREATED, TRACE_ADOPTED, 0);
    g.put(TR_MBOX_SEND, 0, 7, 2, 0, 0, 0);
    g.put(TR_MBOX_SEND, 0, uint32_t(-3), 1, 0, 0, 0);
    EXPECT_EQ(g.panel().row_text(13), "buzones, mensajes:  -3 1  7 2");
    EXPECT_EQ(g.panel().row_text(14), "") << "no grants were named";
}

} // namespace
