// The front-end thread: each look takes one snapshot of the video state,
// shows its mode on the chosen screen and turns the host's keys into key
// events. It reads video memory only, through the snapshot.
#include "messages.h"
#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <poll.h>
#include <unistd.h>

#include "front_state.h"
#include "input.h"
#include "machine.h"
#include "notes.h"
#include "panel.h"
#include "termtype.h"
#include "tty.h"

namespace {

// Each wake-up costs tens of microseconds on a virtual machine: after a
// quiet second the thread looks less often, still well within a keystroke.
constexpr int TICK_MS = 10, QUIET_TICK_MS = 40, QUIET_AFTER_MS = 1000;
// Keys waiting for room in the keyboard controller are handed over at the
// pace the machine takes them.
constexpr int BACKLOG_TICK_MS = 1;
alignas(16) char fault_stack[64 * 1024];

const char *graphic_note() {
    if (front.settings.screen == ScreenSetting::TERMINAL)
        return message(Msg::NOTE_TERMINAL_SETTING).text;
    if (front.look.window_failed) return message(Msg::NOTE_NO_WINDOW).text;
    return message(Msg::NOTE_NO_DISPLAY).text;
}

Screen *make(ScreenKind k) {
    switch (k) {
    case ScreenKind::TERMINAL_TEXT:
        return make_terminal_text();
    case ScreenKind::TERMINAL_GRAPHIC:
        return make_terminal_graphic(graphic_note(), front.settings.picture);
    case ScreenKind::WINDOW:
        return make_window();
    case ScreenKind::HEADLESS:
        return make_headless();
    }
    return nullptr;
}

// One instance per kind, never freed, so that a signal handler can always
// reach the current one.
Screen *instance(ScreenKind k) {
    size_t i = size_t(k);
    if (i >= SCREEN_KINDS) return nullptr;
    Screen *&s = front.look.screens[i];
    if (!s) s = make(k);
    return s;
}

void close_current() {
    Screen *s = front.shared.current.exchange(nullptr);
    front.look.input_fd = -1;
    front.look.backlog = false;
    if (s) s->close();
}

// The libraries a window loads (its renderer) tear themselves down at exit,
// in the reverse order of registration: this thread must be stopped before
// them, not while it still draws.
void stop_before_window_libraries() {
    if (!front.look.late_stop) front.look.late_stop = atexit(fe_stop) == 0;
}

// A terminal that cannot draw gets the line that says so, once, before
// the screen that draws nothing.
void say_why_not_terminal(ScreenKind k) {
    FrontLook &look = front.look;
    const std::string &why = front.settings.term_why;
    if (k != ScreenKind::HEADLESS || why.empty() || look.term_why_said ||
        front.settings.screen == ScreenSetting::HEADLESS)
        return;
    look.term_why_said = true;
    fprintf(stderr, "%s\n", why.c_str());
}

void show_mode(uint8_t mode) {
    FrontLook &look = front.look;
    for (ScreenKind k : screen_candidates(front.settings.screen, mode, front.settings.facts)) {
        say_why_not_terminal(k);
        if (front.shared.current.load() && k == look.kind && k == ScreenKind::HEADLESS) break;
        close_current();
        Screen *s = instance(k);
        if (s && s->open()) {
            look.kind = k;
            front.shared.current.store(s);
            if (k == ScreenKind::WINDOW) stop_before_window_libraries();
            break;
        }
        if (k == ScreenKind::WINDOW) look.window_failed = true;
    }
    look.mode = mode;
    look.mode_shown_ms = host_now_ms();
}

// The system starts showing when it first changes the text page or sets
// mode 13h; until then the terminal belongs to whatever it prints (the help
// screen, a fatal message) and is not touched.
bool system_shows(const VideoSnapshot &v) {
    return v.mode == MODE_GRAPHIC ||
           memcmp(v.text, front.settings.poweron_page, TEXT_PAGE_BYTES) != 0;
}

// The system changes the screen only at its timer ticks, 55 ms apart, so a
// look every QUIET_TICK_MS, less than a tick, misses nothing a person sees;
// keys are read at the quicker pace for a while after the last one, so that
// typing feels immediate.
// A window's keys cannot be waited for with the other descriptors, so a
// window is always looked at the quick pace.
bool quiet(int64_t now) {
    const FrontLook &look = front.look;
    if (front.shared.current.load() && look.kind == ScreenKind::WINDOW) return false;
    return now - std::max(look.last_input_ms, look.mode_shown_ms) >= QUIET_AFTER_MS;
}

int64_t now_ns() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// TOVRA_TRACE_TIMES=1: when the first complete scene reached the screen and
// how long opening the screens took, on CLOCK_MONOTONIC, so that start-up can
// be timed from outside. The scene is complete once the system hooks the
// keyboard, which it does after drawing it, so the next refresh shows it.
void trace_scene(bool refreshed) {
    FrontLook &look = front.look;
    if (!front.settings.trace_times || look.scene_traced || !refreshed || !pc_keyboard_hooked())
        return;
    look.scene_traced = true;
    fprintf(stderr, "TOVRA_TIMES scene_ns=%lld open_ns=%lld\n", (long long)now_ns(),
            (long long)look.open_ns);
}

// Until the period passes, a key arrives, or the system wakes us (a mode
// change, the end).
void wait_for_work(int ms) {
    int wake = front.settings.wake_pipe[0];
    pollfd fds[2] = {{wake, POLLIN, 0}, {front.look.input_fd, POLLIN, 0}};
    int n = fds[1].fd >= 0 ? 2 : 1;
    if (poll(fds, nfds_t(n), ms) > 0 && (fds[0].revents & POLLIN)) {
        char drain[64];
        while (read(wake, drain, sizeof drain) > 0) {
        }
    }
}

// After a stop, the screen takes the terminal back from the shell.
void resume_if_continued() {
    if (!front.shared.resume.exchange(false)) return;
    tty_resume();
    Screen *s = front.shared.current.load();
    if (s) s->resume();
}

void look_once() {
    FrontLook &look = front.look;
    if (!front.shared.current.load() || look.video.mode != look.mode) {
        int64_t t0 = now_ns();
        show_mode(look.video.mode);
        look.open_ns += now_ns() - t0;
    }
    Screen *s = front.shared.current.load();
    bool listened = pc_keyboard_hooked();
    if (s) s->refresh(look.video);
    trace_scene(s && listened);
}

int next_wait_ms() {
    if (front.look.backlog) return BACKLOG_TICK_MS;
    return quiet(host_now_ms()) ? QUIET_TICK_MS : TICK_MS;
}

void loop() {
    FrontLook &look = front.look;
    while (!front.shared.quit.load()) {
        resume_if_continued();
        // The panel drawn beside this look's screen, and an F4 capture made
        // in it, are of the instant its video memory was read.
        bool hold = panel_possible();
        if (hold) panel_hold(true);
        video_snapshot(look.video);
        look.system_shows = look.system_shows || system_shows(look.video);
        for (std::string line; host_note_take(line);) front_capture_note(line, true);
        if (look.system_shows) look_once();
        if (hold) panel_hold(false);
        pc_mode_shown(look.video.mode);
        wait_for_work(next_wait_ms());
    }
    close_current();
}

// A fault here must reach the crash handler, on a stack of its own, so that
// the terminal is given back and the line said: the thread's signals are
// otherwise all blocked, and a blocked fault kills without a word.
// The stack it replaces is put back when the thread ends: a sanitizer frees
// the one it made for the thread then, and no other.
stack_t replaced_stack = {};

void take_own_faults() {
    stack_t ss = {};
    ss.ss_sp = fault_stack;
    ss.ss_size = sizeof fault_stack;
    if (sigaltstack(&ss, &replaced_stack) != 0) replaced_stack.ss_flags = SS_DISABLE;
    sigset_t faults;
    sigemptyset(&faults);
    for (int sig : PC_CRASH_SIGNALS) sigaddset(&faults, sig);
    pthread_sigmask(SIG_UNBLOCK, &faults, nullptr);
}

// Out of memory in a screen (a library's allocation, a capture's buffers):
// the terminal as it was, one line, and the end, since nothing could be
// shown or read any more.
[[noreturn]] void no_memory() {
    tty_give_back_for_good();
    msg_line(Msg::NO_SCREEN_MEMORY);
    _exit(PC_EXIT_REFUSED);
}

} // namespace

void front_capture_note(const std::string &line, bool failed) {
    FrontLook &look = front.look;
    bool on_terminal = front.shared.current.load() && (look.kind == ScreenKind::TERMINAL_TEXT ||
                                                       look.kind == ScreenKind::TERMINAL_GRAPHIC);
    if (!on_terminal) {
        // On standard error, in the form of the other lines there (a note
        // of the recorder's has that form already).
        std::string said = line;
        if (said.rfind("TOVRA: ", 0) == 0)
            said.erase(0, 7);
        else if (!said.empty())
            said[0] = char(tolower(uint8_t(said[0])));
        fprintf(stderr, "TOVRA: %s\n", said.c_str());
        return;
    }
    look.note = line;
    look.note_ms = host_now_ms();
    if (failed) look.notes_after.push_back(line);
}

// On this thread, which has the stack for it: reading a terminfo
// description takes tens of KiB, more than the CPU thread may have.
static void learn_terminal() {
    FrontSettings &set = front.settings;
    TermType term = set.facts.stdout_tty ? term_type(getenv("TERM")) : TermType{true, "", ""};
    set.facts.terminal_draws = term.draws;
    set.term_why = term.why;
}

void *front_loop(void *) {
    take_own_faults();
    learn_terminal();
    try {
        loop();
    } catch (const std::bad_alloc &) {
        no_memory();
    }
    sigaltstack(&replaced_stack, nullptr);
    front.shared.finished.store(true);
    return nullptr;
}
