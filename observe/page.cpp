// The report's page: one file, inline CSS and SVG, no script. Every figure's
// cell carries its exact value in data-valor, the shown text being rounded.
#include "report.h"
#include "state_look.h"
#include "text.h"

#include <algorithm>
#include <cinttypes>
#include <functional>
#include <vector>

namespace {

// The plot starts at x = 110 and is 880 pixels wide. A row takes 16 + 5 = 21 pixels, so a chart of
// ten rows is 10 * 21 + 22 = 232 high, its axis included.
constexpr int LABEL_W = 110, PLOT_W = 880, ROW_H = 16, ROW_GAP = 5, AXIS_H = 22;
// 1000 in all. The spare 10 at the right take part of a tick label centred on the plot's last x,
// 990.
constexpr int SVG_W = LABEL_W + PLOT_W + 10;
constexpr int MARK_GAP = 4; // columns between a row's marks, on the whole, for full-height marks

// Indexed by a lane's state, so the order must be that of the state numbers; the same index picks
// the colour in STATE_LOOK when the style sheet and the legend are written.
const char *const PHIL_CLASS[] = {"pensando", "hambriento", "comiendo"};
// In the order of LANE_READY, LANE_SLEEPING and LANE_BLOCKED. The -1 of a lane with no state has
// no entry and must be turned away before indexing.
const char *const TASK_CLASS[] = {"lista", "dormida", "bloqueada"};

const char CSS[] = R"(
body{font-family:sans-serif;margin:24px;color:#111;background:#fff;max-width:1040px}
h1{font-size:22px;margin-bottom:4px}h2{font-size:17px;margin-top:28px}
p.sub{color:#444;margin-top:0}
#invariante{font-weight:bold;padding:6px 10px;display:inline-block}
.cumple{background:#dfd;border:1px solid #0a0}.falla{background:#fdd;border:1px solid #a00}
#interbloqueo{font-weight:bold;padding:6px 10px;display:inline-block}
table{border-collapse:collapse;font-size:14px}td,th{border:1px solid #bbb;padding:3px 8px}
th{background:#eee;text-align:left}td{text-align:right;white-space:nowrap}td.nombre{text-align:left}
svg text{font-size:11px;font-family:sans-serif}
)";
// The philosophers' classes come between, in their states' colours.
const char CSS_TASKS[] = R"(
.lista{fill:#FFFF55}.dormida{fill:#5555FF}.bloqueada{fill:#AA5500}
.marca{stroke:#000;stroke-width:1}.eje{stroke:#888;stroke-width:1}.fondo{fill:#f4f4f4}
.leyenda span{display:inline-block;width:12px;height:12px;margin:0 4px 0 14px;vertical-align:middle}
)";

// Rounded to the unit shown: 5995.605 s is 1 h 39 min 56 s.
std::string duration(uint64_t ms) {
    // The limit is where one decimal would round up to "60.0 s": 59949 ms still gives 59.9 s,
    // while 59950 goes on to "1 min 00 s".
    if (ms < 59950) return decimal(double(ms) / 1000, 1) + " s";
    // Rounded once, before the split into units, so that no part can show 60: 3599600 ms becomes
    // 3600 s and reads "1 h 00 min 00 s".
    uint64_t s = (ms + 500) / 1000;
    if (s < 3600) return printed("%" PRIu64 " min %02" PRIu64 " s", s / 60, s % 60);
    return printed("%" PRIu64 " h %02" PRIu64 " min %02" PRIu64 " s", s / 3600, s / 60 % 60,
                   s % 60);
}

// Cuts to the second instead of rounding. The axis loses nothing by it, since its ticks are
// multiples of whole-second steps: 75000 gives "1:15", 3661000 gives "1:01:01".
std::string clock_label(uint32_t ms) {
    uint32_t s = ms / 1000;
    if (s < 3600) return printed("%u:%02u", s / 60, s % 60);
    return printed("%u:%02u:%02u", s / 3600, s / 60 % 60, s % 60);
}

// For text and for attributes in double quotes; a single quote passes unchanged, so attributes
// must not be written with those. Apply it once only, as a second pass would turn "&lt;" into
// "&amp;lt;".
std::string html(const std::string &s) {
    std::string o;
    for (char c : s) {
        if (c == '<')
            o += "&lt;";
        else if (c == '>')
            o += "&gt;";
        else if (c == '&')
            o += "&amp;";
        else if (c == '"')
            o += "&quot;";
        else
            o += c;
    }
    return o;
}

// Makes part of an element's id from a name, character by character, so "a (1)" gives "a--1-".
// Other characters stay, and figure() escapes the result.
std::string slug(const std::string &s) {
    std::string o;
    for (char c : s) o += (c == ' ' || c == '(' || c == ')') ? '-' : c;
    return o;
}

// A tick step that gives the axis about eight labels.
uint32_t axis_step(uint32_t span_ms) {
    // Must stay in ascending order, because the first step that fits is taken, and in whole
    // seconds, because clock_label() drops the rest.
    static const uint32_t STEPS[] = {1000,    2000,    5000,     10000,    15000,   30000,
                                     60000,   120000,  300000,   600000,   900000,  1800000,
                                     3600000, 7200000, 14400000, 28800000, 86400000};
    // A 60 s span gives 60, 30 and 12 for the first three steps and 6 for the fourth, so it is
    // marked every 10 s.
    for (uint32_t s : STEPS)
        if (span_ms / s <= 8) return s;
    // Reached from nine days up, where even steps of a day give more than eight.
    return 86400000;
}

// One line of a chart, drawn by detail_row() or whole_row(). The lane belongs to the Report, which
// must outlive the row.
struct Row {
    // The name is plain text, escaped when drawn; attr is a finished attribute that goes into the
    // tag as it stands.
    std::string name, attr;
    const Lane *lane; // null for a heading
    bool phil;
};

// Writes the page from top to bottom in one pass, so the order of the calls is the order of the
// sections. It owns neither the stream nor the model nor the report, and leaves the stream open
// for its caller.
class Page {
  public:
    Page(FILE *o, const Model &model, const Report &report) : out(o), m(model), r(report) {}
    void write(const std::string &program, const std::string &how);

  private:
    void put(const std::string &s) { fputs(s.c_str(), out); }
    void intro(const std::string &program, const std::string &how);
    void invariant();
    void deadlock();
    void share_table();
    std::vector<Row> rows() const;
    void legend();
    void detail();
    // The frame shared by the three charts: draw receives each row with the y of its top edge. It
    // is called before svg() returns, so the callers' lambdas may capture locals by reference.
    void svg(const char *id, const std::vector<Row> &v, uint32_t from, uint32_t to,
             const std::function<void(const Row &, int)> &draw);
    void heading(const Row &row, int y);
    void detail_row(const Row &row, int y, uint32_t from, uint32_t to);
    void whole();
    void whole_row(const Row &row, int y, int columns, uint32_t width);
    void axis(int y, uint32_t from, uint32_t to);
    void figure(const std::string &id, const std::string &value, const std::string &shown);
    void figure(const std::string &id, uint64_t value);
    void figure_ms(const std::string &id, uint64_t ms);
    void named(const char *what);
    void phil_table();
    void kernel_table();
    void sem_table();
    void mbox_table();
    void record_table();
    int x_of(uint32_t ms, uint32_t from, uint32_t to) const;

    FILE *out;
    const Model &m;
    const Report &r;
    // True while a row begun by named() still lacks its closing tag. Whoever ends such a table
    // must close the last row and clear this.
    bool row_open = false;
};

void Page::write(const std::string &program, const std::string &how) {
    put("<!DOCTYPE html>\n<html lang=\"es\"><head><meta charset=\"utf-8\">\n"
        "<title>TOVRA: informe de la ejecución</title>\n<style>");
    put(CSS);
    // The philosophers' colours come from STATE_LOOK, so the style sheet and the legend follow one
    // table.
    for (int i = 0; i < 3; i++) put(printed(".%s{fill:%s}", PHIL_CLASS[i], STATE_LOOK[i].rgb));
    put(CSS_TASKS);
    put("</style></head>\n<body>\n");
    intro(program, how);
    // Without philosophers there is nothing to judge, and the page would otherwise claim a rule
    // kept that was not put to the test.
    if (m.phils_seen()) invariant();
    if (m.deadlock().found) deadlock();
    detail();
    whole();
    if (m.phils_seen()) phil_table(), share_table();
    kernel_table();
    sem_table();
    mbox_table();
    record_table();
    put("<p class=\"sub\">El registro completo de la ejecución se abre en Perfetto "
        "(ui.perfetto.dev) o en chrome://tracing.</p>\n</body></html>\n");
}

void Page::intro(const std::string &program, const std::string &how) {
    put("<h1>TOVRA: informe de la ejecución</h1>\n<p class=\"sub\">" + html(program));
    // The role of lock on a semaphore or on a mailbox tells which kind of program ran. The
    // sentence stays open through both loops and is closed below; with no lock it just goes on.
    for (const auto &[addr, s] : m.sems())
        if (s.role == TRACE_ROLE_LOCK) put(", los filósofos con semáforos");
    for (const auto &[id, b] : m.mboxes())
        if (b.role == TRACE_ROLE_LOCK) put(", los filósofos con buzones");
    // Two clocks are given because they need not agree: the kernel's counts in milliseconds, and
    // real time comes in nanoseconds, brought to milliseconds for duration().
    put(". Duración: " + duration(m.now().ms) + " del reloj del núcleo (msclock), " +
        duration(m.now().ns / 1000000) + " de tiempo real. Fin: " + html(how) + ".</p>\n");
}

void Page::invariant() {
    if (!m.broken) {
        put("<p id=\"invariante\" class=\"cumple\" data-cumple=\"sí\">"
            "Invariante comprobado en toda la ejecución: nunca comieron dos vecinos a la "
            "vez.</p>\n");
        return;
    }
    // The pair is kept counting from 0 and shown counting from 1, as in every table and row label
    // here. The exact instant goes in data-msclock, the rounded one in the text.
    put(printed("<p id=\"invariante\" class=\"falla\" data-cumple=\"no\" data-msclock=\"%u\">"
                "Invariante roto: filósofo %d y filósofo %d comieron a la vez a los ",
                m.broken_at.ms, m.broken_pair[0] + 1, m.broken_pair[1] + 1) +
        duration(m.broken_at.ms) + " del reloj del núcleo.</p>\n");
}

// When the waits closed, the cycle, what each held and waited for, and the
// seconds around it, where every lane stands still from that moment on.
void Page::deadlock() {
    const Deadlock &d = m.deadlock();
    std::string cycle = deadlock_cycle(m, d);
    put("<h2>" + std::string(d.cycle ? "Interbloqueo" : "Todos bloqueados") + "</h2>\n");
    // data-ciclo is written in both cases, but the visible sentence names the cycle only when
    // there is one.
    put(printed("<p id=\"interbloqueo\" class=\"falla\" data-msclock=\"%u\" data-ciclo=\"",
                d.at.ms) +
        html(cycle) + "\">" + html(deadlock_title(d)) + ", a los " + duration(d.at.ms) +
        " del reloj del núcleo" + (d.cycle ? ": " + html(cycle) : std::string()) + ".</p>\n");
    put("<table id=\"esperas\"><tr><th>tarea</th><th>tiene</th><th>espera</th><th>que tiene"
        "</th></tr>\n");
    for (const DeadlockStep &st : d.steps) {
        const TaskView *t = m.task(st.task);
        std::string holds;
        // What a task holds is listed by semaphore address; an address the model does not know
        // shows as "?" instead of being left out.
        for (uint64_t a : st.holds) {
            auto it = m.sems().find(a);
            holds +=
                (holds.empty() ? "" : ", ") + (it == m.sems().end() ? "?" : sem_name(it->second));
        }
        const TaskView *h = st.holder == TRACE_NOBODY ? nullptr : m.task(st.holder);
        std::string waits = key_name(m, st.wait_key);
        // Drops the first word of the key's name. For a name with no space, find() gives npos, and
        // npos + 1 wraps to 0, so the whole name is kept.
        if (st.waits_for) waits = waits.substr(waits.find(' ') + 1);
        put("<tr><td class=\"nombre\">" + html(t ? task_name(*t) : "?") +
            "</td><td class=\"nombre\">" + html(holds.empty() ? "nada" : holds) +
            "</td><td class=\"nombre\">" + html(waits) + "</td><td class=\"nombre\">" +
            html(h ? task_name(*h) : "nadie") + "</td></tr>\n");
    }
    put("</table>\n");
    // At least a second is drawn after the deadlock, even if the run ended sooner: closed at 42000
    // and ended at 42300, the chart goes from 32000 to 43000.
    uint32_t at = d.at.ms, to = std::max(m.now().ms, at + 1000);
    // The times are unsigned, so in the first ten seconds the subtraction would wrap to a huge
    // number; the window starts at 0 instead.
    uint32_t from = at > 10000 ? at - 10000 : 0;
    put("<p class=\"sub\">Los diez segundos antes y lo que siguió: desde ese momento ninguno "
        "cambia.</p>\n");
    svg("linea-interbloqueo", rows(), from, to,
        [&](const Row &row, int y) { detail_row(row, y, from, to); });
}

// Builds the row list used by all three charts, so they show the same lanes in the same order. The
// two headings appear only when there are philosophers to set apart from the tasks.
std::vector<Row> Page::rows() const {
    std::vector<Row> v;
    if (m.phils_seen()) {
        v.push_back(Row{"filósofos", "", nullptr, true});
        for (int i = 0; i < PHILS; ++i)
            v.push_back(Row{printed("filósofo %d", i + 1), printed("data-filosofo=\"%d\"", i + 1),
                            &r.phil_lane(i), true});
        v.push_back(Row{"tareas del núcleo", "", nullptr, false});
    }
    // The reference matters: &lane must point at the map's own element, as a copied pair would be
    // gone after its turn of the loop. The map's order puts the tasks by key.
    for (const auto &[key, lane] : r.task_lanes()) {
        const TaskView *t = m.task(key);
        // A task with a lane but no view in the model still gets its row, named by its key.
        std::string name = t ? task_name(*t) : printed("tarea %u", key);
        v.push_back(Row{name, printed("data-tarea=\"%u\"", key), &lane, false});
    }
    return v;
}

void Page::legend() {
    put("<p class=\"leyenda\">");
    if (m.phils_seen())
        put(printed("Filósofos: <span style=\"background:%s\"></span>pensando"
                    "<span style=\"background:%s\"></span>hambriento"
                    "<span style=\"background:%s\"></span>comiendo.<br>",
                    STATE_LOOK[0].rgb, STATE_LOOK[1].rgb, STATE_LOOK[2].rgb));
    // These colours are written out by hand and must change together with those in CSS_TASKS.
    put("Tareas: <span style=\"background:#FFFF55\"></span>lista o en ejecución"
        "<span style=\"background:#5555FF\"></span>dormida"
        "<span style=\"background:#AA5500\"></span>bloqueada"
        "<span style=\"background:#000;width:2px\"></span>entra a ejecutarse (una marca corta, "
        "arriba, "
        "en la fila de una tarea que entra tan a menudo que sus marcas no se separarían).</p>\n");
}

// Maps a time to a pixel column, times outside the window going to its nearest edge. From 0 to
// 60000, the time 15000 falls at 110 + 15000 * 880 / 60000 = 330. It needs from <= to.
int Page::x_of(uint32_t ms, uint32_t from, uint32_t to) const {
    // An empty window, as in a run that ended at 0 ms, would divide by zero.
    uint32_t span = std::max<uint32_t>(to - from, 1);
    ms = std::clamp(ms, from, to);
    // The product needs 64 bits: times 880, an offset of some 81 minutes already overflows 32.
    return LABEL_W + int(uint64_t(ms - from) * PLOT_W / span);
}

void Page::axis(int y, uint32_t from, uint32_t to) {
    put(printed("<line class=\"eje\" x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\"/>\n", LABEL_W, y,
                LABEL_W + PLOT_W, y));
    uint32_t step = axis_step(to - from);
    // The first tick is the start rounded up to a multiple of the step, so labels fall on round
    // times: from 32500 with a step of 2000, it is 34000.
    for (uint32_t t = (from + step - 1) / step * step; t <= to; t += step) {
        int x = x_of(t, from, to);
        put(printed("<line class=\"eje\" x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\"/>"
                    "<text x=\"%d\" y=\"%d\" text-anchor=\"middle\">%s</text>\n",
                    x, y, x, y + 4, x, y + 15, clock_label(t).c_str()));
    }
}

void Page::heading(const Row &row, int y) {
    // SVG places text by its baseline, not its top, hence an offset close to the row's height.
    put(printed("<text x=\"0\" y=\"%d\" font-weight=\"bold\">%s</text>\n", y + ROW_H - 3,
                html(row.name).c_str()));
}

// Paints in layers, each over the last: the background, the states, then the marks of entering to
// run. Where no state was known, the background shows through.
void Page::detail_row(const Row &row, int y, uint32_t from, uint32_t to) {
    if (!row.lane) return heading(row, y);
    const char *const *cls = row.phil ? PHIL_CLASS : TASK_CLASS;
    put(printed("<g class=\"fila\" %s>", row.attr.c_str()));
    put(printed("<text x=\"0\" y=\"%d\">%s</text>", y + ROW_H - 4, html(row.name).c_str()));
    put(printed("<rect class=\"fondo\" x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\"/>", LABEL_W, y,
                PLOT_W, ROW_H));
    auto span = [&](int state, uint32_t a, uint32_t b) {
        // A negative state means there is none, as for a dead task; it must leave here, before it
        // is used as an index into cls.
        if (state < 0 || b < from || a > to) return;
        // At least one pixel wide, so that a short state is not lost: 10 ms in a 60 s window would
        // come to 0 columns.
        int x0 = x_of(a, from, to), x1 = std::max(x_of(b, from, to), x0 + 1);
        put(printed("<rect class=\"%s\" x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\"/>", cls[state],
                    x0, y, x1 - x0, ROW_H));
    };
    for (const Span &s : row.lane->spans()) span(s.state, s.from, s.to);
    // The state still open has no end yet and is drawn up to the window's edge. Once
    // Report::finished() has closed the lanes with -1, this draws nothing.
    span(row.lane->state(), row.lane->since(), to);
    // One mark a pixel column. A task that runs at every tick (the program's
    // own, in a long run) has more moments than the plot has columns: drawn
    // the row's height, they would hide its states under solid black, so
    // where they come closer than MARK_GAP columns apart on the whole they
    // are ticks along the row's top.
    size_t shown = 0;
    // Only the moments inside the window count, so the same lane may be dense in one chart and not
    // in another.
    for (uint32_t t : row.lane->moments()) shown += t >= from && t <= to;
    // With 880 columns and a gap of 4, up to 220 marks are drawn tall; the 221st makes them all
    // short.
    bool dense = shown * MARK_GAP > size_t(PLOT_W);
    // No column is -1, the plot starting at 110, so the first mark is always drawn.
    int top = y + 2, bottom = dense ? y + ROW_H / 4 : y + ROW_H - 2, last = -1;
    for (uint32_t t : row.lane->moments()) {
        if (t < from || t > to) continue;
        int x = x_of(t, from, to);
        // Looks only at the mark before, which is enough because moments are added as the clock
        // advances, so those that share a column come together.
        if (x == last) continue;
        last = x;
        put(printed("<line class=\"marca\" x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\"/>", x, top, x,
                    bottom));
    }
    put("</g>\n");
}

// Rows one under the other and the time axis under them.
void Page::svg(const char *id, const std::vector<Row> &v, uint32_t from, uint32_t to,
               const std::function<void(const Row &, int)> &draw) {
    int h = int(v.size()) * (ROW_H + ROW_GAP) + AXIS_H;
    put(printed(
        "<svg id=\"%s\" xmlns=\"http://www.w3.org/2000/svg\" shape-rendering=\"crispEdges\" "
        "width=\"%d\" height=\"%d\">\n",
        id, SVG_W, h));
    int y = 0;
    for (const Row &row : v) {
        draw(row, y);
        y += ROW_H + ROW_GAP;
    }
    axis(y, from, to);
    put("</svg>\n");
}

void Page::detail() {
    // Compared before subtracting, the times being unsigned. A run shorter than the window is
    // drawn from 0, and the title below then speaks of the whole run.
    uint32_t to = m.now().ms, from = to > LANE_WINDOW_MS ? to - LANE_WINDOW_MS : 0;
    put(from == 0 ? "<h2>Línea de tiempo de toda la ejecución</h2>\n"
                  : "<h2>Línea de tiempo: los últimos " + duration(to - from) + "</h2>\n");
    legend();
    svg("linea-detalle", rows(), from, to,
        [&](const Row &row, int y) { detail_row(row, y, from, to); });
}

// A column: its time split into the states' shares, from the top down.
void Page::whole_row(const Row &row, int y, int columns, uint32_t width) {
    if (!row.lane) return heading(row, y);
    const char *const *cls = row.phil ? PHIL_CLASS : TASK_CLASS;
    put(printed("<g class=\"fila\" %s>", row.attr.c_str()));
    put(printed("<text x=\"0\" y=\"%d\">%s</text>", y + ROW_H - 4, html(row.name).c_str()));
    double w = double(PLOT_W) / columns;
    for (int c = 0; c < columns; ++c) {
        // Milliseconds spent in each of the three states between the column's two edges.
        auto ms = row.lane->summary().share(uint32_t(c) * width, uint32_t(c + 1) * width);
        // Zero when the lane had no state in that stretch; the loop below then draws nothing and
        // does not divide by it.
        uint64_t total = uint64_t(ms[0]) + ms[1] + ms[2];
        double top = y;
        for (int s = 0; total && s < 3; ++s) {
            // Divided by the time the lane had a state, not by the column's width, so the pieces
            // always fill the row: 250, 250 and 500 ms give 4, 4 and 8 pixels.
            double h = double(ROW_H) * ms[s] / double(total);
            // The extra 0.05 of width makes neighbouring columns overlap slightly, to cover the
            // seam that rounded positions could leave.
            if (h > 0)
                put(printed(
                    "<rect class=\"%s\" x=\"%.1f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\"/>",
                    cls[s], LABEL_W + c * w, top, w + 0.05, h));
            top += h;
        }
    }
    put("</g>\n");
}

void Page::whole() {
    std::vector<Row> v = rows();
    if (v.empty()) return;
    uint32_t width = 1000;
    for (const Row &row : v)
        if (row.lane) width = std::max(width, row.lane->summary().width());
    // Rounded up so that the last, partial stretch gets a column: 12300 ms at 1000 a column makes
    // 13. The lower bound of 1 keeps whole_row() from dividing by zero in a run of 0 ms.
    int columns = std::clamp(int((uint64_t(m.now().ms) + width - 1) / width), 1, Summary::BUCKETS);
    put("<h2>La ejecución entera, en resumen</h2>\n<p class=\"sub\">Cada columna es " +
        duration(width) + ": la parte de ese tiempo que cada uno pasó en cada estado.</p>\n");
    // The axis ends where the last column ends, not at the run's end; otherwise its ticks would
    // not line up with the columns.
    uint32_t to = uint32_t(std::min<uint64_t>(uint64_t(columns) * width, UINT32_MAX));
    svg("linea-resumen", v, 0, to,
        [&](const Row &row, int y) { whole_row(row, y, columns, width); });
}

// A row of a two-column table: closes the row before it.
void Page::named(const char *what) {
    // The first call of a table finds no row open. The last row has no call after it, so
    // kernel_table() closes that one itself.
    if (row_open) put("</tr>\n");
    row_open = true;
    put(std::string("<tr><td class=\"nombre\">") + what + "</td>");
}

// Writes one cell and no row tags, so it must come between a row's opening and its end. The id has
// to be unique in the page.
void Page::figure(const std::string &id, const std::string &value, const std::string &shown) {
    put("<td id=\"" + html(id) + "\" data-valor=\"" + html(value) + "\">" + html(shown) + "</td>");
}

// From five digits, in groups of three apart by a space that does not break.
std::string grouped(uint64_t value) {
    std::string digits = std::to_string(value), out;
    if (digits.size() < 5) return digits;
    for (size_t i = 0; i < digits.size(); i++) {
        // True when the digits left form whole groups of three: in 1234567 that is before the 2
        // and the 5, which gives 1 234 567.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += "\u00A0";
        out += digits[i];
    }
    return out;
}

void Page::figure(const std::string &id, uint64_t value) {
    figure(id, std::to_string(value), grouped(value));
}

// The cell keeps the milliseconds and shows the duration: 61234 reads "1 min 01 s".
void Page::figure_ms(const std::string &id, uint64_t ms) {
    figure(id, std::to_string(ms), duration(ms));
}

void Page::phil_table() {
    put("<h2>Filósofos</h2>\n<table "
        "id=\"filosofos\"><tr><th>filósofo</th><th>comidas</th><th>pensando</th>"
        "<th>hambriento</th><th>comiendo</th><th>esperas hasta comer</th><th>la espera más "
        "larga</th>"
        "<th>espera media</th></tr>\n");
    for (int i = 0; i < PHILS; ++i) {
        const PhilView &p = m.phil(i);
        std::string id = printed("f%d-", i + 1);
        put(printed("<tr><td class=\"nombre\">filósofo %d</td>", i + 1));
        figure(id + "comidas", p.meals);
        figure_ms(id + "pensando", p.ms_in[PHIL_THINKING]);
        figure_ms(id + "hambriento", p.ms_in[PHIL_HUNGRY]);
        figure_ms(id + "comiendo", p.ms_in[PHIL_EATING]);
        figure(id + "hambres", p.hungers);
        figure_ms(id + "hambre-max", p.hunger_max);
        // A philosopher who completed no wait shows 0 instead of dividing by zero. The mean is cut
        // to whole milliseconds.
        figure_ms(id + "hambre-media", p.hungers ? p.hunger_total / p.hungers : 0);
        put("</tr>\n");
    }
    put("</table>\n<p class=\"sub\">Tiempos del reloj del núcleo; una espera va de hambriento a "
        "comiendo.</p>\n");
}

// The cost of a protocol: how the waits spread, and how much of the time
// the table was put to use.
void Page::share_table() {
    put("<h2>Esperas y comensales</h2>\n<table id=\"esperas-reparto\"><tr><th>filósofo</th>"
        "<th>mediana</th><th>percentil 95</th><th>la más larga</th></tr>\n");
    for (int i = 0; i < PHILS; ++i) {
        // A copy, because sorting would lose the order in which the waits ended, which the row's
        // attribute below needs.
        std::vector<uint32_t> v = m.phil(i).hunger_ms;
        std::sort(v.begin(), v.end());
        auto at = [&](double q) -> uint64_t {
            if (v.empty()) return 0;
            // Takes the nearest real wait, without interpolating. With ten waits, the median is
            // index 0.5 * 9 + 0.5 = 5 and percentile 95 is 9.05, cut to 9, the longest.
            size_t k = size_t(q * double(v.size() - 1) + 0.5);
            return v[std::min(k, v.size() - 1)];
        };
        std::string id = printed("f%d-", i + 1);
        // Every wait, in the order they ended, for whoever draws their spread.
        std::string all;
        for (uint32_t ms : m.phil(i).hunger_ms)
            all += (all.empty() ? "" : " ") + std::to_string(ms);
        put("<tr data-esperas=\"" + all +
            printed("\"><td class=\"nombre\">filosofo %d</td>", i + 1));
        figure_ms(id + "hambre-mediana", at(0.5));
        figure_ms(id + "hambre-p95", at(0.95));
        // The last after sorting is the longest. Its id differs from the hambre-max of
        // phil_table(), whose rows use the same f1-, f2- prefixes, so no id appears twice.
        figure_ms(id + "hambre-maxima", v.empty() ? 0 : v.back());
        put("</tr>\n");
    }
    put("</table>\n<table id=\"comensales\"><tr><th>comiendo a la vez</th><th>parte del "
        "tiempo</th></tr>\n");
    uint64_t total = 0;
    for (uint64_t ms : m.ms_with_eating) total += ms;
    for (int n = 0; n <= 2; ++n) {
        // A share of the time recorded over all the counts: 2000, 5000 and 3000 ms give 20, 50 and
        // 30 %. With nothing recorded it is 0.
        double share = total ? 100.0 * double(m.ms_with_eating[n]) / double(total) : 0;
        put(printed("<tr><td class=\"nombre\">%d</td>", n));
        figure(printed("comen-%d", n), printed("%.2f", share), decimal(share, 1) + " %");
        put("</tr>\n");
    }
    put("</table>\n");
}

void Page::kernel_table() {
    Stamp now = m.now();
    double seconds = now.ms / 1000.0;
    // Switches are divided by the kernel's time and halted time by real time, the clock it was
    // measured on. Both guard against a run of no length.
    double rate = seconds > 0 ? m.switches / seconds : 0;
    double idle = now.ns ? 100.0 * double(r.halted_ns()) / double(now.ns) : 0;
    put("<h2>Núcleo</h2>\n<table id=\"nucleo\">\n");
    named("duración, reloj del núcleo");
    figure_ms("k-duracion", now.ms);
    named("ticks del reloj");
    figure("k-ticks", m.ticks);
    named("cambios de tarea");
    figure("k-cambios", m.switches);
    named("cambios de tarea por segundo del reloj del núcleo");
    figure("k-cambios-s", printed("%.2f", rate), decimal(rate, 2));
    named("procesador detenido (hlt), del tiempo real");
    figure("k-inactivo", printed("%.1f", idle), decimal(idle, 1) + " %");
    named("anillo de listas (readyq) más largo");
    figure("k-anillo", m.max_ring);
    named("tareas listas para ejecutarse a la vez, como mucho");
    figure("k-listas", m.max_runnable);
    put("</tr>\n</table>\n");
    // Left set, the next table to use named() would begin with a stray closing tag.
    row_open = false;
}

void Page::sem_table() {
    if (m.sems().empty()) return;
    put("<h2>Semáforos</h2>\n<table id=\"semaforos\"><tr><th>semáforo</th><th>sem_wait</th>"
        "<th>de ellos, bloqueando</th><th>sem_signal</th><th>valor máximo</th><th>valor al "
        "final</th></tr>\n");
    for (const auto &[addr, s] : m.sems()) {
        std::string id = "s-" + slug(sem_name(s)) + "-";
        put("<tr><td class=\"nombre\">" + html(sem_name(s)) + "</td>");
        figure(id + "esperas", s.waits);
        figure(id + "bloqueos", s.blocked_waits);
        figure(id + "senales", s.signals);
        figure(id + "max", s.max);
        figure(id + "valor", s.value);
        put("</tr>\n");
    }
    put("</table>\n");
}

void Page::mbox_table() {
    if (m.mboxes().empty()) return;
    put("<h2>Buzones</h2>\n<table "
        "id=\"buzones\"><tr><th>buzón</th><th>mbox_send</th><th>fallidos</th>"
        "<th>mbox_receive</th><th>mbox_peek</th><th>mensajes como mucho</th><th>mensajes al "
        "final</th></tr>\n");
    std::vector<const MboxView *> boxes;
    for (const auto &[key, b] : m.mboxes()) boxes.push_back(&b);
    // Ordered by id as a signed number, so that -1 comes before 0 and not after all the others.
    // Only pointers are sorted; the views stay in the model.
    std::sort(boxes.begin(), boxes.end(),
              [](auto *x, auto *y) { return int32_t(x->id) < int32_t(y->id); });
    for (const MboxView *box : boxes) {
        const MboxView &b = *box;
        std::string id = "b" + std::to_string(int32_t(b.id)) + "-";
        put("<tr><td class=\"nombre\">" + html(mbox_name(b)) + "</td>");
        figure(id + "envios", b.sends);
        figure(id + "fallidos", b.failed);
        figure(id + "recepciones", b.receives);
        figure(id + "consultas", b.peeks);
        figure(id + "max", b.max);
        figure(id + "mensajes", b.length);
        put("</tr>\n");
    }
    put(printed("</table>\n<p class=\"sub\">err de mboxes al final: %d.</p>\n", m.mbox_err()));
}

void Page::record_table() {
    put("<h2>Registro</h2>\n<table id=\"registro\"><tr><td class=\"nombre\">registros leídos</td>");
    figure("r-registros", m.records);
    put("</tr><tr><td class=\"nombre\">registros perdidos (cola llena)</td>");
    figure("r-perdidos", m.lost);
    put("</tr></table>\n");
    // Lost records were not counted anywhere above, so the reader is told that the totals may fall
    // short.
    if (m.lost)
        put("<p id=\"perdidos\" class=\"falla\">Se perdieron registros: las cifras de arriba "
            "pueden quedarse "
            "cortas.</p>\n");
}

} // namespace

// Call it after finished(), which closes each lane's last state; before that, the summary would
// lack it. The Page lasts only for this call, and the caller closes the stream.
void Report::write(FILE *out, const Model &m, const std::string &program,
                   const std::string &how) const {
    Page(out, m, *this).write(program, how);
}
