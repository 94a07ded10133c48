// Recording a run: a thread of its own drains the trace port, feeds the model
// and writes the files, so that the system's thread never waits on a file;
// the front end's thread reads the model for the live panel. The session is
// never freed: its end may come from a signal handler or from the last exit
// handler, after every static object is gone.
#include "live.h"
#include "messages.h"
#include "notes.h"
#include "observe.h"
#include "outfile.h"
#include "pace.h"
#include "report.h"
#include "tef.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <pthread.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint32_t QUEUE = 1u << 16; // records the port holds between drains
constexpr size_t BATCH = 4096;
// A drain ten times a second holds the program's pace at any speed a person
// watches; a busy queue (a fast virtual clock) is drained far more often.
constexpr int DRAIN_MS = 100, BUSY_DRAIN_MS = 5;
constexpr size_t BUSY = QUEUE / 8;
constexpr int END_WAIT_MS = 10000;
constexpr size_t THREAD_STACK = 2 << 20;

struct Session {
    // The files are opened with the first record, on this module's thread.
    OutTarget trace_at, report_at;
    bool want_trace = false, want_report = false, opened = false;
    OutStream trace_out;
    FILE *trace = nullptr;
    bool report = false;
    bool panel = false;
    std::string program;
    std::mutex lock; // the model and its listeners: this thread feeds them, the panel reads
    Model model;
    TefWriter *tef = nullptr;
    Report pages;
    LiveWatch live;
    std::vector<PcTraceEntry> batch = std::vector<PcTraceEntry>(BATCH);
    pthread_t thread{};
    int wake[2] = {-1, -1};
    std::atomic<bool> quit{false}, done{false};
    std::atomic<int> end_sig{0};
    std::atomic<uint64_t> read{0};
    bool held = false;     // under lock: the front end holds the panel at an instant
    bool finished = false; // under lock: the files are closed, the model told it all
    // Captures of the screen, by the records written before each, for the
    // trace to place among them (under lock).
    std::deque<std::pair<uint64_t, std::string>> captures;
};

Session *session = nullptr;
std::atomic<bool> ending{false};

// Before the first record is applied: nothing was opened for a run that
// never started.
void open_files(Session &s) {
    s.opened = true;
    if (s.want_trace) {
        std::string error;
        s.trace = s.trace_out.open(s.trace_at, error);
        if (s.trace) {
            setvbuf(s.trace, nullptr, _IOFBF, 1 << 20);
            s.model.listen(s.tef = new TefWriter(s.trace));
            s.tef->header(s.program, TOVRA_VERSION);
        } else {
            host_note_post(error);
        }
    }
    if (s.want_report) {
        s.report = true;
        s.model.listen(&s.pages);
    }
}

// The captures taken once `read` records had been written.
void place_captures(Session &s, uint64_t read) {
    while (!s.captures.empty() && s.captures.front().first <= read) {
        if (s.tef) s.tef->capture(s.model.now().ns, s.captures.front().second);
        s.captures.pop_front();
    }
}

// Under s.lock: the records up to `upto` at most, a batch of them. The files
// are opened with the first record; the captures are placed among them.
size_t pump_locked(Session &s, uint64_t upto) {
    uint64_t read = s.read.load(std::memory_order_relaxed);
    if (upto <= read || s.finished) return 0;
    size_t n =
        pc_trace_drain(s.batch.data(), size_t(std::min<uint64_t>(s.batch.size(), upto - read)));
    if (n > 0 && !s.opened) open_files(s);
    Event e;
    for (size_t i = 0; i < n; ++i) {
        place_captures(s, read + i);
        if (!decode(s.batch[i], &e)) continue;
        s.model.apply(e);
        if (s.tef) s.tef->record(e, s.model.now().ns);
    }
    place_captures(s, read + n);
    s.read.fetch_add(n, std::memory_order_release);
    return n;
}

// A write the disk refused: the file is closed after its last whole event,
// and the run goes on without it. Called with the lock held.
bool cut_if_failed(Session &s) {
    if (!s.tef || !s.trace_out.failed()) return false;
    std::string why = "cortado: " + outfile_reason(s.trace_out.err());
    s.trace_out.cut(s.tef->cut_closing(s.model, why.c_str()));
    return true;
}

// The drain's: nothing while the front end holds the panel at an instant,
// unless the port is filling up, which would lose records for the files.
// A disk that fills is told at once, though records come faster than the
// drain writes them and its loop of whole batches never ends.
size_t pump(Session &s) {
    std::lock_guard<std::mutex> hold(s.lock);
    if (s.held && pc_trace_written() - s.read.load(std::memory_order_relaxed) < QUEUE / 2) return 0;
    size_t n = pump_locked(s, UINT64_MAX);
    if (cut_if_failed(s)) host_note_post(outfile_text_cut(s.trace_at, s.trace_out.err()));
    return n;
}

// The whole run's: held or not.
size_t pump_all(Session &s) {
    std::lock_guard<std::mutex> hold(s.lock);
    return pump_locked(s, UINT64_MAX);
}

// The program changes its philosophers' states, and draws them, only while
// it holds its lock: free, its screen shows every change it made.
bool lock_free(const Model &m) {
    for (const auto &[addr, v] : m.sems())
        if (v.role == TRACE_ROLE_LOCK) return v.value_known && v.value > 0;
    for (const auto &[id, b] : m.mboxes())
        if (b.role == TRACE_ROLE_LOCK) return b.length > 0;
    return true;
}

void sleep_ms(int ms) {
    timespec t = {0, long(ms) * 1000000};
    nanosleep(&t, nullptr);
}

void wait_for_work(Session &s, int ms) {
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(s.wake[0], &fds);
    timeval t = {0, ms * 1000};
    if (select(s.wake[0] + 1, &fds, nullptr, nullptr, &t) > 0) {
        char drain[64];
        while (read(s.wake[0], drain, sizeof drain) > 0) {
        }
    }
}

std::string ending_text(int sig) {
    if (sig == 0) return "el programa terminó";
    const char *name = sigabbrev_np(sig);
    std::string n = std::string("SIG") + (name ? name : "?");
    return (pc_crash_signal(sig) ? "fallo grave (" : "interrumpido (") + n + ")";
}

void flush_trace(Session &s) {
    if (!s.trace) return;
    fflush(s.trace);
    std::lock_guard<std::mutex> hold(s.lock);
    if (cut_if_failed(s)) host_note_post(outfile_text_cut(s.trace_at, s.trace_out.err()));
}

// The screen is given back by now: what went wrong at the end is said on
// standard error. What went wrong before was posted to the front end, which
// says it again after the run where it was on the note line.
void finish(Session &s) {
    while (pump_all(s) > 0) {
    }
    flush_trace(s);
    std::lock_guard<std::mutex> hold(s.lock);
    // Interrupted before its first record (Ctrl-C as the scene appears): the
    // run had begun, and its files say how it ended.
    if (!s.opened && s.end_sig.load() != 0) open_files(s);
    s.model.finish();
    // A signal's end may leave the front end looking on: its panel shows the
    // model as it ended, and nothing more reaches the closed files.
    s.finished = true;
    std::string how = ending_text(s.end_sig.load());
    std::vector<std::string> said;
    if (s.tef) {
        s.tef->end(s.model, how.c_str());
        fflush(s.trace);
        if (cut_if_failed(s)) said.push_back(outfile_text_cut(s.trace_at, s.trace_out.err()));
        fclose(s.trace);
    }
    if (s.report) {
        char *page = nullptr;
        size_t size = 0;
        FILE *mem = open_memstream(&page, &size);
        std::string error;
        if (mem) {
            s.pages.write(mem, s.model, s.program, how);
            fclose(mem);
        }
        if (!mem || !outfile_replace(s.report_at, std::string(page ? page : "", size), error))
            said.push_back(error.empty() ? outfile_text_not_written(s.report_at, ENOMEM) : error);
        free(page);
    }
    for (const std::string &line : said) fprintf(stderr, "%s\n", line.c_str());
}

void *run(void *) {
    Session &s = *session;
    size_t drained = 0;
    while (!s.quit.load()) {
        wait_for_work(s, drained >= BUSY ? BUSY_DRAIN_MS : DRAIN_MS);
        drained = 0;
        for (size_t n = BATCH; n == BATCH;) drained += n = pump(s);
        flush_trace(s);
    }
    finish(s);
    s.done.store(true);
    return nullptr;
}

std::string program_name() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "tovra";
    std::string p(buf, size_t(n));
    return p.substr(p.rfind('/') + 1);
}

void poke(Session &s) {
    if (s.wake[1] >= 0) [[maybe_unused]]
        ssize_t n = write(s.wake[1], "", 1);
}

// The panel, on the front end's thread: the records up to the instant asked
// for are taken from the port here, at once, not at the drain's pace.
bool panel_source(PanelText &out, uint64_t *version, uint64_t upto, bool *whole) {
    Session *s = session;
    if (!s) return false;
    LiveClock c{pc_clock_paused(), pc_speed(), pc_speed_kept()};
    std::lock_guard<std::mutex> hold(s->lock);
    while (pump_locked(*s, upto) > 0) {
    }
    if (whole) *whole = s->read.load(std::memory_order_relaxed) == upto && lock_free(s->model);
    uint64_t speed_bits = std::hash<std::string>()(pace_text(c.speed, c.kept));
    // Never 0, which asks for a fill; the pause in a bit of its own.
    uint64_t mixed = s->model.records ^ speed_bits * 0x9E3779B97F4A7C15ull;
    uint64_t v = mixed << 2 | uint64_t(c.paused) << 1 | 1;
    if (v == *version) return false;
    *version = v;
    live_render(s->model, s->live, c, out);
    return true;
}

void hold_source(bool held) {
    Session *s = session;
    if (!s) return;
    std::lock_guard<std::mutex> hold(s->lock);
    s->held = held;
}

// Its stack is small: a run under a memory limit needs the room for its
// screen, and this thread only decodes records and writes files.
bool start_thread(Session &s) { return pc_host_thread(&s.thread, run, THREAD_STACK) == 0; }

// Nothing was read yet: the port keeps dropping what it cannot hold.
void give_up(Session *s) {
    msg_line(Msg::RECORD_NO_THREAD);
    for (int fd : s->wake)
        if (fd >= 0) close(fd);
    delete s;
}

} // namespace

namespace {

// Each name checked with nothing opened; the files are opened when the run
// gives them their first record.
bool start_session(const char *trace_given, const char *trace_path, const char *report_given,
                   const char *report_path, bool panel) {
    if (session) return true;
    OutTarget trace_at, report_at;
    bool trace = trace_path && *trace_path &&
                 outfile_check("TOVRA_TRACE", message(Msg::RECORD_THE_TRACE).text, trace_given,
                               trace_path, trace_at);
    bool report = report_path && *report_path &&
                  outfile_check("TOVRA_REPORT", message(Msg::RECORD_THE_REPORT).text, report_given,
                                report_path, report_at);
    if (trace && report && trace_at.identity == report_at.identity && !trace_at.discard) {
        msg_line(Msg::RECORD_SAME_FILE);
        report = false;
    }
    if (!trace && !report && !panel) return false;
    if (!pc_trace_start(QUEUE)) {
        msg_line(Msg::RECORD_NO_MEMORY);
        return false;
    }
    session = new Session;
    session->trace_at = trace_at;
    session->report_at = report_at;
    session->want_trace = trace;
    session->want_report = report;
    session->panel = panel;
    session->program = program_name();
    if (pipe2(session->wake, O_CLOEXEC | O_NONBLOCK) != 0) session->wake[0] = session->wake[1] = -1;
    // Before either thread can feed the model: the front end's may, from its
    // first look, while this thread starts.
    if (panel) session->model.listen(&session->live);
    if (!start_thread(*session)) {
        give_up(session);
        session = nullptr;
        return false;
    }
    if (panel) panel_set_source(panel_source, hold_source);
    return true;
}

std::string from_start_dir(const char *path) {
    if (!path || !*path || path[0] == '/') return path ? path : "";
    return std::string(pc_start_dir()) + "/" + path;
}

} // namespace

bool observe_start(const char *trace_path, const char *report_path, bool panel) {
    return start_session(trace_path, trace_path, report_path, report_path, panel);
}

void observe_start_from_environment() {
    const char *trace_given = getenv("TOVRA_TRACE"), *report_given = getenv("TOVRA_REPORT");
    std::string trace = from_start_dir(trace_given);
    std::string report = from_start_dir(report_given);
    if (trace.empty() && report.empty() && !panel_possible()) return;
    start_session(trace_given, trace.c_str(), report_given, report.c_str(), panel_possible());
}

bool observe_sync() {
    if (!session) return true;
    uint64_t target = pc_trace_written();
    for (int waited = 0; session->read.load(std::memory_order_acquire) < target; ++waited) {
        if (waited >= 60000) return false;
        poke(*session);
        sleep_ms(1);
    }
    return true;
}

void observe_captured(const char *file) {
    Session *s = session;
    if (!s || !s->trace) return;
    uint64_t written = pc_trace_written();
    std::string name = file;
    name = name.substr(name.rfind('/') + 1);
    {
        std::lock_guard<std::mutex> hold(s->lock);
        s->captures.push_back({written, name});
    }
    poke(*s);
}

void observe_end(int sig) {
    Session *s = session;
    if (!s || pthread_equal(pthread_self(), s->thread)) return; // its own crash: nobody to wait for
    if (!ending.exchange(true)) {
        s->end_sig.store(sig);
        s->quit.store(true);
        poke(*s);
    }
    for (int waited = 0; !s->done.load() && waited < END_WAIT_MS; ++waited) sleep_ms(1);
}
