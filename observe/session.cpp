// Recording a run: a thread of its own drains the trace port, feeds the model
// and writes the files, so that the system's thread never waits on a file;
// the front end's thread reads the model for the live panel. The session is
// never freed: its end may come from a signal handler or from the last exit
// handler, after every static object is gone.
#include "live.h"
#include "observe.h"
#include "report.h"
#include "tef.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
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
    FILE *trace = nullptr, *report = nullptr;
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
    // Captures of the screen, by the records written before each, for the
    // trace to place among them (under lock).
    std::deque<std::pair<uint64_t, std::string>> captures;
};

Session *session = nullptr;
std::atomic<bool> ending{false};

// The captures taken once `read` records had been written.
void place_captures(Session &s, uint64_t read) {
    while (!s.captures.empty() && s.captures.front().first <= read) {
        if (s.tef) s.tef->capture(s.model.now().ns, s.captures.front().second);
        s.captures.pop_front();
    }
}

size_t pump(Session &s) {
    size_t n = pc_trace_drain(s.batch.data(), s.batch.size());
    Event e;
    std::lock_guard<std::mutex> hold(s.lock);
    uint64_t read = s.read.load(std::memory_order_relaxed);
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
    bool crash =
        sig == SIGSEGV || sig == SIGBUS || sig == SIGILL || sig == SIGFPE || sig == SIGABRT;
    return (crash ? "fallo grave (" : "interrumpido (") + n + ")";
}

void finish(Session &s) {
    while (pump(s) > 0) {
    }
    std::lock_guard<std::mutex> hold(s.lock);
    s.model.finish();
    std::string how = ending_text(s.end_sig.load());
    if (s.tef) {
        s.tef->end(s.model, how.c_str());
        fclose(s.trace);
    }
    if (s.report) {
        s.pages.write(s.report, s.model, s.program, how);
        fclose(s.report);
    }
}

void *run(void *) {
    Session &s = *session;
    if (s.trace) {
        s.model.listen(s.tef = new TefWriter(s.trace));
        s.tef->header(s.program, TOVRA_VERSION);
    }
    if (s.report) s.model.listen(&s.pages);
    if (s.panel) s.model.listen(&s.live);
    size_t drained = 0;
    while (!s.quit.load()) {
        wait_for_work(s, drained >= BUSY ? BUSY_DRAIN_MS : DRAIN_MS);
        drained = 0;
        for (size_t n = BATCH; n == BATCH;) drained += n = pump(s);
        if (s.trace) fflush(s.trace);
    }
    finish(s);
    s.done.store(true);
    return nullptr;
}

FILE *open_for(const char *path, const char *what) {
    FILE *f = fopen(path, "w");
    if (!f)
        fprintf(stderr, "TOVRA: no se puede escribir %s en %s (%s); la ejecución sigue sin él.\n",
                what, path, strerror(errno));
    return f;
}

bool same_file(FILE *a, FILE *b) {
    struct stat sa, sb;
    return fstat(fileno(a), &sa) == 0 && fstat(fileno(b), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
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

// The panel, on the front end's thread. Paused, the records of a step are
// fetched at once rather than at the next drain; running, the drain's pace
// is the panel's, which a person cannot tell from the ticks'.
bool panel_source(PanelText &out, uint64_t *version) {
    Session *s = session;
    if (!s) return false;
    LiveClock c{pc_clock_paused(), pc_speed()};
    if (c.paused && s->read.load(std::memory_order_acquire) != pc_trace_written()) poke(*s);
    std::lock_guard<std::mutex> hold(s->lock);
    uint64_t speed_bits;
    memcpy(&speed_bits, &c.speed, sizeof speed_bits);
    // Never 0, which asks for a fill; the pause in a bit of its own.
    uint64_t mixed = s->model.records ^ speed_bits * 0x9E3779B97F4A7C15ull;
    uint64_t v = mixed << 2 | uint64_t(c.paused) << 1 | 1;
    if (v == *version) return false;
    *version = v;
    live_render(s->model, s->live, c, out);
    return true;
}

// Its stack is small: a run under a memory limit needs the room for its
// screen, and this thread only decodes records and writes files.
bool start_thread(Session &s) { return pc_host_thread(&s.thread, run, THREAD_STACK) == 0; }

// Nothing was read yet: the port keeps dropping what it cannot hold.
void give_up(Session *s) {
    fputs("TOVRA: sin hilo para el registro y el panel (falta memoria o procesos); la "
          "ejecución sigue sin ellos.\n",
          stderr);
    if (s->trace) fclose(s->trace);
    if (s->report) fclose(s->report);
    for (int fd : s->wake)
        if (fd >= 0) close(fd);
    delete s;
}

} // namespace

bool observe_start(const char *trace_path, const char *report_path, bool panel) {
    if (session) return true;
    FILE *trace = trace_path && *trace_path ? open_for(trace_path, "el registro") : nullptr;
    FILE *report = report_path && *report_path ? open_for(report_path, "el informe") : nullptr;
    if (trace && report && same_file(trace, report)) {
        fputs("TOVRA: TOVRA_TRACE y TOVRA_REPORT nombran el mismo fichero; solo se escribe el "
              "registro.\n",
              stderr);
        fclose(report);
        report = nullptr;
    }
    if (!trace && !report && !panel) return false;
    if (!pc_trace_start(QUEUE)) {
        fputs("TOVRA: no hay memoria para el registro; la ejecución sigue sin él.\n", stderr);
        if (trace) fclose(trace);
        if (report) fclose(report);
        return false;
    }
    session = new Session;
    session->trace = trace;
    session->report = report;
    session->panel = panel;
    session->program = program_name();
    if (trace) setvbuf(trace, nullptr, _IOFBF, 1 << 20);
    if (pipe2(session->wake, O_CLOEXEC | O_NONBLOCK) != 0) session->wake[0] = session->wake[1] = -1;
    if (!start_thread(*session)) {
        give_up(session);
        session = nullptr;
        return false;
    }
    if (panel) panel_set_source(panel_source);
    return true;
}

namespace {
std::string from_start_dir(const char *path) {
    if (!path || !*path || path[0] == '/') return path ? path : "";
    return std::string(pc_start_dir()) + "/" + path;
}
} // namespace

void observe_start_from_environment() {
    std::string trace = from_start_dir(getenv("TOVRA_TRACE"));
    std::string report = from_start_dir(getenv("TOVRA_REPORT"));
    if (trace.empty() && report.empty() && !panel_possible()) return;
    observe_start(trace.c_str(), report.c_str(), panel_possible());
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
