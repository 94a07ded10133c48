// The live panel's cells. Its sections keep their rows whatever the tasks
// do, so that the eye finds each one in the same place at every tick.
#include "live.h"

#include "hostkeys.h"
#include "pace.h"
#include "state_look.h"
#include "text.h"
#include "utf8.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int ROW_CLOCK = 0, ROW_FIGURES = 1, ROW_RATES = 2, ROW_TASKS = 3, ROW_TASKS_END = 13;
constexpr int ROW_OBJECTS = 13, ROW_PHILS = 15, ROW_FORKS = 21, ROW_KEYS = 23;
constexpr int NAME_W = 11;
// Where the philosophers' figures end: meals, hunger now and longest (s).
constexpr int COL_MEALS = 19, COL_HUNGRY = 28, COL_LONGEST = 35;

constexpr uint8_t A_BAR = 0x1F, A_PAUSED = 0x1E, A_TEXT = 0x07, A_HEAD = 0x0B, A_RUN = 0x0E;
constexpr uint8_t A_KEYS = 0x70, A_HOLDER = 0x0C, A_DEADLOCK = 0x4F, A_CYCLE = 0x0C;
constexpr int DEADLOCK_ROWS = 2; // the tasks' last rows, once a deadlock is found
// The text display's labels: black on grey, green, red.

int width(const std::string &utf8) {
    int n = 0;
    for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
    return n;
}

// end is exclusive: the last character lands in column end - 1.
void put_right(PanelText &out, int row, int end, const std::string &s, uint8_t attr) {
    out.put(row, end - width(s), s, attr);
}

// A band of colour leaves the panel's first column black: beside the
// screen, the screen's own bands (the banner) would run into it.
void fill_row(PanelText &out, int row, uint8_t attr) {
    out.put(row, 1, std::string(PANEL_COLS - 1, ' '), attr);
}

// Fields joined by two blanks, or one where two would not fit.
std::string joined(const std::vector<std::string> &fields) {
    // The single blank is the last resort and is returned even when the line is still wider than
    // the panel.
    for (const char *gap : {"  ", " "}) {
        std::string s;
        for (const std::string &f : fields) s += (s.empty() ? "" : gap) + f;
        if (width(s) <= PANEL_COLS || *gap == ' ') return s;
    }
    return "";
}

void clock_rows(const Model &m, const LiveWatch &w, const LiveClock &c, PanelText &out) {
    fill_row(out, ROW_CLOCK, A_BAR);
    out.put(ROW_CLOCK, 1,
            "t " + live_seconds(m.now().ms) + "   " +
                pace_text(c.speed, c.paused || c.kept <= 0 ? c.speed : c.kept),
            A_BAR);
    if (c.paused) put_right(out, ROW_CLOCK, PANEL_COLS - 1, "en pausa", A_PAUSED);
    double rate, idle;
    std::string rate_s = w.switch_rate(&rate) ? decimal(rate, 1) : "-";
    std::string idle_s = w.idle_share(&idle) ? printed("%d%%", int(std::lround(idle * 100))) : "-";
    // The rates say what they are counted over: they jump while the window
    // fills, and a paused start's first ticks come far apart.
    out.put(ROW_FIGURES, 0,
            joined({printed("ticks %llu", (unsigned long long)m.ticks),
                    printed("en los %zu últimos:", LIVE_WINDOW)}),
            A_TEXT);
    out.put(ROW_RATES, 0, joined({"  cambios/s " + rate_s, "ocio " + idle_s}), A_TEXT);
}

std::string ring_state(const Model &m, const TaskView &t) {
    switch (t.state) {
    case TaskState::RUNNING:
        return m.halted() ? "ejecuta (hlt)" : "ejecuta";
    case TaskState::SLEEPING:
        return "duerme hasta " + live_seconds(t.wake);
    case TaskState::READY:
        return "lista";
    default:
        return "";
    }
}

// A semaphore's key is its address, a mailbox's key its id.
std::string key_text(const Model &m, uint32_t key) {
    // The model decides what a key is, not its numeric range: a key it ties to no semaphore is
    // printed as a signed mailbox id.
    if (m.sem_of_key(key)) return printed("0x%08x", key);
    return std::to_string(int32_t(key));
}

std::string key_what(const Model &m, uint32_t key) {
    if (const SemView *s = m.sem_of_key(key)) return sem_name(*s);
    auto it = m.mboxes().find(key);
    if (it == m.mboxes().end()) return "?";
    // For id -1 and the name "-1 (mutex)", of 10 characters, the prefix "-1 (" takes 4 and the
    // closing parenthesis 1, which leaves the 5 of "mutex".
    std::string name = mbox_name(it->second), id = std::to_string(int32_t(key));
    // "buzón -1 (mutex)" says its id twice where the key is shown already.
    if (name.rfind(id + " (", 0) == 0)
        name = name.substr(id.size() + 2, name.size() - id.size() - 3);
    return "buzón " + name;
}

std::string task_line(const TaskView &t, const std::string &rest) {
    std::string name = task_name(t);
    // Pads the name to NAME_W + 1 columns so that the second field lines up; a longer name still
    // gets one blank.
    return name + std::string(size_t(std::max(1, NAME_W + 1 - width(name))), ' ') + rest;
}

using Lines = std::vector<std::pair<std::string, uint8_t>>;

// A heading and its rows, cut to `room` rows: the last one then counts
// those it stands for.
void cut(Lines &l, size_t room) {
    if (l.size() <= room) return;
    // The closing line takes a row itself, so it counts one more than the excess: 12 lines in 10
    // rows keep 9 and report 3 more. room must be at least 1.
    size_t more = l.size() - room + 1;
    l.resize(room - 1);
    l.push_back({printed(" ... y %zu más", more), A_TEXT});
}

Lines ring_lines(const Model &m) {
    // The ready ring holds every task that has not blocked, sleepers too.
    Lines l = {{"anillo de tareas, desde la cabeza", A_HEAD}};
    for (uint32_t key : m.ring()) {
        const TaskView *t = m.task(key);
        if (!t) continue;
        bool runs = key == m.running();
        l.push_back(
            {(runs ? "\u25BA" : " ") + task_line(*t, ring_state(m, *t)), runs ? A_RUN : A_TEXT});
    }
    if (l.size() == 1) l.push_back({" (vacío: el núcleo no ha empezado)", A_TEXT});
    return l;
}

Lines blocked_lines(const Model &m) {
    Lines l = {{"bloqueadas: clave, qué esperan", A_HEAD}};
    for (uint32_t key : m.blocked()) {
        const TaskView *t = m.task(key);
        if (!t) continue;
        std::string rest = key_text(m, t->wait_key) + "  " + key_what(m, t->wait_key);
        l.push_back({" " + task_line(*t, rest), A_TEXT});
    }
    if (l.size() == 1) l.push_back({" ninguna", A_TEXT});
    return l;
}

// The ready ring from its head, then the blocked tasks in the order they
// blocked. Where both do not fit, a section of half the rows or less is
// kept whole and the other is cut; else each gets half.
void task_rows(const Model &m, PanelText &out) {
    Lines ring = ring_lines(m), blocked = blocked_lines(m);
    size_t room = ROW_TASKS_END - ROW_TASKS - (m.deadlock().found ? DEADLOCK_ROWS : 0);
    if (ring.size() + blocked.size() > room) {
        if (blocked.size() <= room / 2)
            cut(ring, room - blocked.size());
        else if (ring.size() <= room / 2)
            cut(blocked, room - ring.size());
        else
            cut(ring, room / 2), cut(blocked, room - room / 2);
    }
    int row = ROW_TASKS;
    for (const Lines *l : {&ring, &blocked})
        for (const auto &[text, attr] : *l) out.put(row++, 0, text, attr);
}

// Said at once and kept: when the waits closed and, for a cycle, who waits
// for whom; the forks' row and the blocked tasks above tell the rest.
void deadlock_rows(const Model &m, PanelText &out) {
    const Deadlock &d = m.deadlock();
    if (!d.found) return;
    int row = ROW_TASKS_END - DEADLOCK_ROWS;
    fill_row(out, row, A_DEADLOCK);
    out.put(row, 0, (d.cycle ? " INTERBLOQUEO a los " : " ATASCO a los ") + live_seconds(d.at.ms),
            A_DEADLOCK);
    out.put(row + 1, 0,
            d.cycle ? " ciclo " + deadlock_cycle(m, d) : " todos bloqueados, nadie despierta",
            A_CYCLE);
}

} // namespace

// ---- The semaphores or mailboxes, the philosophers and their forks.
namespace {

// A negative value means not known and shows as a question mark. Cells are three columns wide, so
// the values stand in philosopher order under fixed positions.
std::string grant_values(const int64_t values[PHILS]) {
    std::string s;
    for (int i = 0; i < PHILS; i++)
        s += values[i] < 0 ? "  ?" : printed("%3lld", (long long)values[i]);
    return s;
}

// The lock and any object of no role on the first row; the grant channels,
// by philosopher, on the second.
template <class Key, class View>
void object_rows(PanelText &out, const char *title, const std::map<Key, View> &objects,
                 std::string (*label)(const View &), int64_t (*value)(const View &)) {
    std::string first = title;
    int64_t grants[PHILS] = {-1, -1, -1, -1, -1};
    bool have_grants = false, forks = false;
    for (const auto &[id, v] : objects) {
        bool fork = v.role == TRACE_ROLE_FORK;
        if ((v.role == TRACE_ROLE_GRANT || fork) && v.phil >= 0 && v.phil < PHILS) {
            grants[v.phil] = value(v);
            have_grants = true;
            forks |= fork;
        } else {
            first += "  " + label(v) + " " + std::to_string(value(v));
        }
    }
    out.put(ROW_OBJECTS, 0, first, A_TEXT);
    // The grants' values by philosopher, under the same word as the lock's;
    // the fork builds' forks, in the order of the forks' row below.
    if (have_grants)
        out.put(ROW_OBJECTS + 1, 0,
                (forks ? "  tenedores:     " : "  filósofos 1-5:") + grant_values(grants), A_TEXT);
}

std::string sem_label(const SemView &s) {
    return s.role ? sem_name(s) : printed("0x%llx", (unsigned long long)(s.addr & 0xFFFF));
}
// -1 marks a value not yet known, which grant_values turns into a question mark.
int64_t sem_value(const SemView &s) { return s.value_known ? s.value : -1; }
std::string mbox_label(const MboxView &b) { return mbox_name(b); }
int64_t mbox_value(const MboxView &b) { return b.length; }

void objects(const Model &m, PanelText &out) {
    if (!m.sems().empty()) {
        object_rows(out, "semáforos, valor:", m.sems(), sem_label, sem_value);
        return;
    }
    // By id as the program reads them: -1 before 0.
    std::map<int32_t, MboxView> boxes;
    for (const auto &[id, b] : m.mboxes()) boxes[int32_t(id)] = b;
    if (!boxes.empty()) object_rows(out, "buzones, mensajes:", boxes, mbox_label, mbox_value);
}

std::string tenths(uint32_t ms) { return decimal(ms / 1000.0, 1); }

void phil_rows(const Model &m, PanelText &out) {
    out.put(ROW_PHILS, 0, "filósofos", A_HEAD);
    put_right(out, ROW_PHILS, COL_MEALS, "comidas", A_HEAD);
    put_right(out, ROW_PHILS, COL_HUNGRY, "hambre s", A_HEAD);
    put_right(out, ROW_PHILS, COL_LONGEST, "máx s", A_HEAD);
    for (int i = 0; i < PHILS; i++) {
        const PhilView &p = m.phil(i);
        int row = ROW_PHILS + 1 + i;
        uint32_t hungry = p.state == PHIL_HUNGRY ? m.now().ms - p.since.ms : 0;
        std::string label = phil_state_name(p.state);
        out.put(row, 0, std::to_string(i + 1), A_TEXT);
        out.put(row, 2, label + std::string(size_t(10 - width(label)), ' '),
                STATE_LOOK[p.state].attr);
        put_right(out, row, COL_MEALS, std::to_string(p.meals), A_TEXT);
        put_right(out, row, COL_HUNGRY, p.state == PHIL_HUNGRY ? tenths(hungry) : "-", A_TEXT);
        put_right(out, row, COL_LONGEST, tenths(std::max(p.hunger_max, hungry)), A_TEXT);
    }
}

// Fork k lies between philosophers k and k + 1.
void fork_rows(const Model &m, PanelText &out) {
    out.put(ROW_FORKS, 0, "tenedores: entre quiénes, quién", A_HEAD);
    int col = 0;
    for (int k = 0; k < PHILS; k++) {
        int holder = m.fork_holder(k);
        // Philosophers are numbered from 0 inside and from 1 on screen; the modulo closes the
        // table, so fork 4 reads "5-1:".
        col = out.put(ROW_FORKS + 1, col, printed("%d-%d:", k + 1, (k + 1) % PHILS + 1), A_TEXT);
        col = out.put(ROW_FORKS + 1, col, holder < 0 ? "-" : std::to_string(holder + 1),
                      holder < 0 ? A_TEXT : A_HOLDER) +
              2;
    }
}

void key_rows(PanelText &out) {
    for (int i = 0; i < HOST_HELP_LINES; i++) {
        fill_row(out, ROW_KEYS + i, A_KEYS);
        out.put(ROW_KEYS + i, 1, HOST_HELP[i], A_KEYS);
    }
}

} // namespace

void live_render(const Model &m, const LiveWatch &w, const LiveClock &c, PanelText &out) {
    out.clear();
    clock_rows(m, w, c, out);
    task_rows(m, out);
    deadlock_rows(m, out);
    objects(m, out);
    if (m.phils_seen()) {
        phil_rows(m, out);
        fork_rows(m, out);
    }
    key_rows(out);
}

// Uses a decimal comma, with the milliseconds padded to three digits: 12045 gives "12,045 s".
std::string live_seconds(uint32_t ms) { return printed("%u,%03u s", ms / 1000, ms % 1000); }

std::string live_speed(double speed) { return speed_text(speed); }

// ---- The rates.
void LiveWatch::ticked(const Model &m) {
    // Samples hold running totals, so a rate is the difference between the newest and the oldest.
    // LIVE_WINDOW intervals need one sample more than that.
    samples.push_back({m.now().ms, m.switches, m.now().ns, halt_ns});
    if (samples.size() > LIVE_WINDOW + 1) samples.pop_front();
}

void LiveWatch::halted(const Model &m, uint32_t, bool, const Stamp &from) {
    // A halt is added whole when it ends, from its starting stamp to now.
    halt_ns += m.now().ns - from.ns;
}

bool LiveWatch::switch_rate(double *per_s) const {
    if (samples.size() < LIVE_WINDOW + 1) return false;
    uint32_t ms = samples.back().ms - samples.front().ms;
    *per_s = ms ? double(samples.back().switches - samples.front().switches) * 1000.0 / ms : 0;
    return true;
}

bool LiveWatch::idle_share(double *share) const {
    if (samples.size() < LIVE_WINDOW + 1) return false;
    uint64_t ns = samples.back().ns - samples.front().ns;
    *share = ns ? double(samples.back().halt_ns - samples.front().halt_ns) / double(ns) : 0;
    *share = std::min(1.0, *share);
    return true;
}
