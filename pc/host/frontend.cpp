// The front-end thread: shows the current video mode on the chosen screen and
// turns the host's keys into key events. It reads video memory only.
#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include "choose.h"
#include "input.h"
#include "keytable.h"
#include "machine.h"
#include "screens.h"
#include "tty.h"

namespace {

// Each wake-up costs tens of microseconds on a virtual machine: after a
// quiet second the thread looks less often, still well within a keystroke.
constexpr int TICK_MS = 10, QUIET_TICK_MS = 40, QUIET_AFTER_MS = 1000;
constexpr int PAGE = 4000;
constexpr int STOP_WAIT_MS = 1000;

ScreenSetting setting;
HostFacts facts;
uint8_t poweron_page[PAGE];
pthread_t thread;
std::atomic<bool> running{false}, quit{false}, finished{false};

// One instance per kind, never freed, so that a signal handler can always
// reach the current one.
std::atomic<Screen *> current{nullptr};
ScreenKind current_kind;
uint8_t current_mode;
bool window_failed;

const char *graphic_note() {
    if (setting == ScreenSetting::TERMINAL)
        return "TOVRA_SCREEN=terminal: la escena se dibuja en el terminal.";
    if (window_failed) return "No se pudo abrir la ventana: la escena se dibuja en el terminal.";
    return "Sin pantalla grafica: la escena se dibuja en el terminal.";
}

Screen *instance(ScreenKind k) {
    static Screen *text, *graphic, *window, *headless;
    switch (k) {
    case ScreenKind::TERMINAL_TEXT:
        return text ? text : (text = make_terminal_text());
    case ScreenKind::TERMINAL_GRAPHIC:
        return graphic ? graphic : (graphic = make_terminal_graphic_note(graphic_note()));
    case ScreenKind::WINDOW:
        return window ? window : (window = make_window());
    case ScreenKind::HEADLESS:
        return headless ? headless : (headless = make_headless());
    }
    return nullptr;
}

void close_current() {
    Screen *s = current.exchange(nullptr);
    input_forget_fd();
    if (s) s->close();
}

void fe_stop();
int64_t mode_shown_ms;

void show_mode(uint8_t mode) {
    for (ScreenKind k : screen_candidates(setting, mode, facts)) {
        if (current.load() && k == current_kind && k == ScreenKind::HEADLESS) break;
        close_current();
        Screen *s = instance(k);
        if (s && s->open()) {
            current_kind = k;
            current.store(s);
            // The libraries a window loads (its renderer) tear themselves
            // down at exit, in the reverse order of registration: this thread
            // must be stopped before them, not while it still draws.
            static bool after_window_libraries = false;
            if (k == ScreenKind::WINDOW && !after_window_libraries)
                after_window_libraries = atexit(fe_stop) == 0;
            break;
        }
        if (k == ScreenKind::WINDOW) window_failed = true;
    }
    current_mode = mode;
    mode_shown_ms = host_now_ms();
}

// The system starts showing when it first changes the text page or sets
// mode 13h; until then the terminal belongs to whatever it prints (the help
// screen, a fatal message) and is not touched.
bool system_shows() {
    return pc_video_mode() == 0x13 || memcmp(pc_text_page(), poweron_page, PAGE) != 0;
}

// The system changes the screen only at its timer ticks, 55 ms apart, so a
// look every QUIET_TICK_MS, less than a tick, misses nothing a person sees;
// keys are read at the quicker pace for a while after the last one, so that
// typing feels immediate.
// A window's keys cannot be waited for with the other descriptors, so a
// window is always looked at the quick pace.
bool quiet(int64_t now) {
    if (current.load() && current_kind == ScreenKind::WINDOW) return false;
    return now - std::max(input_last_ms(), mode_shown_ms) >= QUIET_AFTER_MS;
}

// Written once by fe_stop so that the thread gives the screen back at once
// instead of at the end of its pause; write is safe in a signal handler.
int wake_pipe[2] = {-1, -1};

// TOVRA_TRACE_TIMES=1: when the first complete scene reached the screen and
// how long opening the screens took, on CLOCK_MONOTONIC, so that start-up can
// be timed from outside. The scene is complete once the system hooks the
// keyboard, which it does after drawing it, so the next refresh shows it.
bool trace_times = false;
int64_t open_ns = 0;

int64_t now_ns() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void trace_scene(bool refreshed) {
    static bool done = false;
    if (!trace_times || done || !refreshed || !pc_keyboard_hooked()) return;
    done = true;
    fprintf(stderr, "TOVRA_TIMES scene_ns=%lld open_ns=%lld\n", (long long)now_ns(),
            (long long)open_ns);
}

// Until the period passes, a key arrives, or the system wakes us (a mode
// change, the end).
void wait_for_work(int ms) {
    pollfd fds[2] = {{wake_pipe[0], POLLIN, 0}, {input_wait_fd(), POLLIN, 0}};
    int n = fds[1].fd >= 0 ? 2 : 1;
    if (poll(fds, nfds_t(n), ms) > 0 && (fds[0].revents & POLLIN)) {
        char drain[64];
        while (read(wake_pipe[0], drain, sizeof drain) > 0) {
        }
    }
}

void *run(void *) {
    bool shown = false, gone = false;
    while (!quit.load()) {
        uint8_t mode = pc_video_mode();
        shown = shown || system_shows();
        if (shown && !gone) {
            if (!current.load() || mode != current_mode) {
                int64_t t0 = now_ns();
                show_mode(mode);
                open_ns += now_ns() - t0;
            }
            Screen *s = current.load();
            bool listened = pc_keyboard_hooked();
            if (s && !s->refresh()) {
                // The device went away (a closed window): that ends the demonstration, as ESC.
                close_current();
                gone = true;
                input_deliver({{false, ESC_KEY.ch, ESC_KEY.scan}});
            }
            trace_scene(s && listened);
        }
        pc_mode_shown(mode);
        wait_for_work(quiet(host_now_ms()) ? QUIET_TICK_MS : TICK_MS);
    }
    close_current();
    finished.store(true);
    return nullptr;
}

void read_setting() {
    bool unknown;
    const char *v = getenv("TOVRA_SCREEN");
    setting = screen_setting(v, &unknown);
    if (unknown)
        fprintf(stderr,
                "TOVRA_SCREEN=%s no es valido (auto, terminal, window, headless): se usa auto.\n",
                v);
    trace_times = getenv("TOVRA_TRACE_TIMES") && *getenv("TOVRA_TRACE_TIMES") == '1';
    facts.stdout_tty = isatty(1);
    facts.display = (getenv("DISPLAY") && *getenv("DISPLAY")) ||
                    (getenv("WAYLAND_DISPLAY") && *getenv("WAYLAND_DISPLAY"));
}

void fe_start() {
    if (running.exchange(true)) return;
    read_setting();
    // Code page 437 goes out as UTF-8 whatever the user's locale says.
    setlocale(LC_CTYPE, "");
    if (strcmp(nl_langinfo(CODESET), "UTF-8") != 0) setlocale(LC_CTYPE, "C.UTF-8");
    // Resizes are polled; a handler would run on the CPU thread, inside a task.
    struct sigaction sa;
    if (sigaction(SIGWINCH, nullptr, &sa) == 0 && sa.sa_handler == SIG_DFL)
        signal(SIGWINCH, SIG_IGN);
    memcpy(poweron_page, pc_text_page(), PAGE);
    // Every signal goes to the CPU thread: interrupts are its business.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    if (pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) wake_pipe[0] = wake_pipe[1] = -1;
    pthread_create(&thread, nullptr, run, nullptr);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    atexit(fe_stop);
}

// Also called from a signal handler: waits for the thread to give its screen
// back, but never for long, then gives the terminal back itself.
void fe_stop() {
    if (!running.load() || quit.exchange(true)) return;
    if (pthread_equal(pthread_self(), thread)) return;
    if (wake_pipe[1] >= 0) [[maybe_unused]]
        ssize_t n = write(wake_pipe[1], "", 1);
    for (int waited = 0; !finished.load() && waited < STOP_WAIT_MS; waited++) {
        timespec ms = {0, 1000000};
        nanosleep(&ms, nullptr);
    }
    if (finished.load())
        pthread_join(thread, nullptr);
    else
        tty_give_back();
}

void fe_restore() {
    Screen *s = current.load();
    if (s) s->restore_async();
    tty_give_back();
}

void fe_wake() {
    if (wake_pipe[1] >= 0) [[maybe_unused]]
        ssize_t n = write(wake_pipe[1], "", 1);
}

const PcFrontend FRONTEND = {fe_start, fe_stop, fe_restore, fe_wake};

struct Register {
    Register() { pc_register_frontend(&FRONTEND); }
} registration;

} // namespace
