// What the report keeps while the run goes on; the page is written at its end.
#include "report.h"

Report::Report() {
    for (Lane &l : phils) l.change(PHIL_THINKING, 0);
}

void Report::task_appeared(const Model &m, const TaskView &t) {
    tasks[t.key].change(LANE_READY, m.now().ms);
}

void Report::run_began(const Model &m, const TaskView &t) {
    Lane &l = tasks[t.key];
    l.change(LANE_READY, m.now().ms);
    l.mark(m.now().ms);
}

void Report::run_ended(const Model &, const TaskView &t, uint8_t, const Stamp &at) {
    int state = t.state == TaskState::SLEEPING  ? LANE_SLEEPING
                : t.state == TaskState::BLOCKED ? LANE_BLOCKED
                : t.state == TaskState::DEAD    ? -1
                                                : LANE_READY;
    tasks[t.key].change(state, at.ms);
}

void Report::woke(const Model &m, uint32_t, uint32_t, const TaskView *woken) {
    if (woken) tasks[woken->key].change(LANE_READY, m.now().ms);
}

void Report::halted(const Model &m, uint32_t, bool, const Stamp &from) {
    halt_ns += m.now().ns - from.ns;
}

void Report::phil_changed(const Model &m, int i, int16_t, const Stamp &) {
    phils[i].change(m.phil(i).state, m.now().ms);
}

// Every lane's last state is closed at the end, so the summary holds it too.
void Report::finished(const Model &m) {
    for (Lane &l : phils) l.change(-1, m.now().ms);
    for (auto &[key, l] : tasks) l.change(-1, m.now().ms);
}
