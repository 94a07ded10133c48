/*
 * Records a live run of the program and drives a replay of its trace, both through key presses
 * sent to a child process. Nothing waits for a fixed time: progress is polled from the trace file,
 * from the child's printed output or from a captured panel, until a condition holds or PATIENCE_S
 * runs out. Captures are matched to their files by counting, so each capture key must be followed
 * by a wait for its message before the next one is sent.
 */
#include "replay_run.h"

#include <fstream>
#include <regex>
#include <sstream>

#include "decode.h"
#include "font.h"
#include "panel_read.h"

namespace {

size_t count_of(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}
} // namespace

std::string file_bytes(const std::string &path) { return read_text(path); }

// Reads the trace as one event per line. Three records, a capture, two records and another capture
// give at = {3, 5} and records = 5.
TraceMarks trace_marks(const std::string &trace) {
    TraceMarks m;
    std::ifstream in(trace);
    static const std::regex file("\"fichero\":\"([^\"]+)\"");
    for (std::string line; std::getline(in, line);) {
        if (line.find("\"name\":\"registro\"") != std::string::npos) m.records++;
        std::smatch f;
        if (line.find("\"name\":\"captura\"") != std::string::npos &&
            std::regex_search(line, f, file)) {
            m.at.push_back(m.records);
            m.file.push_back(f[1]);
        }
    }
    return m;
}

// Copies up to and including the line of capture k, so k = 1 stops after the second one. With
// fewer captures the whole trace is copied. Returns `out`, so a call can stand where a path is
// wanted.
std::string trace_until(const std::string &trace, size_t k, const std::string &out) {
    std::ifstream in(trace);
    std::ofstream o(out);
    size_t seen = 0;
    for (std::string line; std::getline(in, line);) {
        o << line << "\n";
        // The && keeps `seen` from counting lines that are not captures.
        if (line.find("\"name\":\"captura\"") != std::string::npos && seen++ == k) break;
    }
    return out;
}

// The ticks the trace holds so far, and whether the system rests after
// them: its last record is the main task entering its halt.
struct Progress {
    long ticks = 0;
    bool resting = false;
};
// Reads the whole trace again at each call. A file that does not exist yet gives no ticks and no
// rest, so polling can start before the program has written anything.
Progress progress(const std::string &trace) {
    std::ifstream in(trace);
    Progress p;
    for (std::string line; std::getline(in, line);) {
        if (line.find("\"name\":\"registro\"") == std::string::npos) continue;
        // The comma after the 1 matters: without it, records of type 13 would count as ticks too.
        p.ticks += line.find("\"r\":[1,") != std::string::npos;
        // Assigned at each record rather than accumulated, so the last one decides; capture lines
        // are skipped above and do not disturb it.
        p.resting = line.find("\"r\":[13,3,") != std::string::npos;
    }
    return p;
}

// `ticks` counts from the start of the run and must not decrease: {2, 5} presses F6 twice,
// captures, presses it three more times and captures again. On failure it returns false with the
// reason and the program's output in `why`.
bool record_run(const std::string &prog, const std::vector<std::string> &args,
                const std::vector<int> &ticks, LiveRecording &rec, std::string &why) {
    rec.dir = make_temp_dir();
    rec.trace = rec.dir + "/trace.json";
    std::string out = rec.dir + "/out";
    std::vector<std::string> argv = {prog};
    argv.insert(argv.end(), args.begin(), args.end());
    Child live(argv,
               {"TOVRA_SCREEN=headless", "TOVRA_PAUSE=1", "TOVRA_TRACE=" + rec.trace,
                "TOVRA_CAPTURE_DIR=" + rec.dir},
               rec.dir, out);
    // The first F6 once the system rests in its own task: one pressed during
    // a slow start-up is a tick the BIOS takes before the kernel has hooked
    // the timer, which no record tells.
    if (!wait_until([&] { return progress(rec.trace).resting; }, PATIENCE_S)) {
        why = "the run never came to rest before its first tick\n" + read_text(out);
        return false;
    }
    // Kept outside the loop because the tick counts are cumulative across captures.
    int done = 0;
    for (size_t i = 0; i < ticks.size(); i++) {
        // One tick at a time, as a person presses F6, each taken to its rest.
        for (; done < ticks[i]; done++) {
            live.write_bytes(keys::F6);
            if (!wait_until(
                    [&] {
                        Progress p = progress(rec.trace);
                        // The tick's record alone is not enough: the work it started may still be
                        // running, and the next key or capture would land in the middle of it.
                        return p.ticks == done + 1 && p.resting;
                    },
                    PATIENCE_S)) {
                why = "the trace never rested after tick " + std::to_string(done + 1) + "\n" +
                      read_text(out);
                return false;
            }
        }
        live.write_bytes(keys::F12);
        if (!wait_until(
                [&] { return count_of(read_text(out), "TOVRA: captura guardada") == i + 1; },
                PATIENCE_S)) {
            why = "no capture " + std::to_string(i + 1) + "\n" + read_text(out);
            return false;
        }
        char name[32];
        // Capture files are numbered from 1, so i = 0 gives /capture-0001.png.
        snprintf(name, sizeof name, "/capture-%04zu.png", i + 1);
        rec.shots.push_back(rec.dir + name);
    }
    live.write_bytes("\x1b");
    int status = live.wait(PATIENCE_S);
    if (status != 0) {
        why = "the program ended with " + std::to_string(status) + "\n" + read_text(out);
        return false;
    }
    return true;
}

ReplayRun::ReplayRun(const std::string &trace, const std::vector<std::string> &env) {
    dir = make_temp_dir();
    std::vector<std::string> e = {"TOVRA_SCREEN=headless", "TOVRA_CAPTURE_DIR=" + dir};
    e.insert(e.end(), env.begin(), env.end());
    child.reset(new Child({REPLAY, trace}, e, dir, dir + "/out"));
}

ReplayRun::~ReplayRun() = default;

std::string ReplayRun::output() const { return read_text(dir + "/out"); }

// `taken` counts keys sent, F4 and F12 alike, and rises even when the wait fails and the result is
// empty. It gives both the number of messages to wait for and the file's number, so captures must
// all go through here.
std::string ReplayRun::shot(const char *key) {
    child->write_bytes(key);
    taken++;
    if (!wait_until([&] { return count_of(output(), "TOVRA: captura guardada") == size_t(taken); },
                    PATIENCE_S))
        return "";
    char name[32];
    snprintf(name, sizeof name, "/capture-%04d.png", taken);
    return dir + name;
}

// Returns an empty panel when the capture, the font or the decoding fails. The font is loaded once
// per process, and a failed load is remembered as well.
Panel ReplayRun::panel() {
    Panel p;
    std::string path = shot(keys::F4);
    Decoded d;
    static Font font;
    static bool loaded = [] {
        std::string why;
        return font_load(FONT_PATH, font, why);
    }();
    if (path.empty() || !loaded || !decode_png_file(path, d)) return p;
    p.rows = panel_read(d, font);
    for (std::string &row : p.rows) row = trimmed(row);
    return p;
}

// A row 12 that begins "► 17/240 " gives 17 here and 240 in total().
long ReplayRun::place(const Panel &p) {
    std::smatch m;
    std::string r = p.row(12);
    // The arrows are alternatives in a group, not a bracket set, because each takes several bytes
    // in UTF-8 and a set would match single bytes.
    static const std::regex place("^(\u25BA|\u25C4) (\\d+)/(\\d+) ");
    return std::regex_search(r, m, place) ? std::stol(m[2]) : -1;
}

long ReplayRun::total(const Panel &p) {
    std::smatch m;
    std::string r = p.row(12);
    static const std::regex place("^(\u25BA|\u25C4) (\\d+)/(\\d+) ");
    return std::regex_search(r, m, place) ? std::stol(m[3]) : -1;
}

// The key is sent once, but each poll takes a new F4 capture, so `taken` may rise by several. `ok`
// also receives -1 for an unreadable panel and must reject it. On a timeout `p` holds the last
// panel seen.
bool ReplayRun::move(const std::string &key, const std::function<bool(long)> &ok, Panel &p) {
    if (!key.empty()) child->write_bytes(key);
    return wait_until(
        [&] {
            p = panel();
            return ok(place(p));
        },
        PATIENCE_S);
}

int ReplayRun::end() {
    child->write_bytes("\x1b");
    return child->wait(PATIENCE_S);
}
