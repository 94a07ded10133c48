// The front end's life as the machine drives it: started at power-on, woken
// on a mode change, stopped at exit, and its devices given back from a
// signal handler when the process ends abruptly or stops. The looking itself
// is the thread's (look.cpp); what each part may touch is in front_state.h.
#include "messages.h"
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <langinfo.h>
#include <signal.h>
#include <unistd.h>

#include "front_state.h"
#include "machine.h"
#include "panel.h"
#include "tty.h"

FrontState front;

namespace {

constexpr int STOP_WAIT_MS = 1000;
// The screen thread's own stack, whatever `ulimit -s` gives new threads:
// ncurses, libpng and a window's renderer all run on it.
constexpr size_t THREAD_STACK = 8 << 20;

// TOVRA_PANEL=0 starts with the panel hidden; it is recorded for all the
// same wherever a screen may show it, so that F9 shows the whole run.
void read_panel_setting() {
    const char *v = getenv("TOVRA_PANEL");
    // Only "0" hides it: an unknown value is warned of and taken as 1, as the line says.
    bool shown = !v || strcmp(v, "0") != 0;
    if (v && *v && strcmp(v, "0") != 0 && strcmp(v, "1") != 0) msg_line(Msg::PANEL_BAD, v);
    panel_show(shown);
    // Whether the terminal draws is learnt later, on the screen's thread,
    // after the recording has to start: it is taken to draw.
    HostFacts facts = front.settings.facts;
    facts.terminal_draws = true;
    panel_set_possible(screen_may_show(front.settings.screen, facts));
}

void read_setting() {
    FrontSettings &set = front.settings;
    bool unknown;
    const char *v = getenv("TOVRA_SCREEN");
    set.screen = screen_setting(v, &unknown);
    if (unknown) msg_line(Msg::SCREEN_BAD, v);
    v = getenv("TOVRA_TERM_PICTURE");
    set.picture = picture_setting(v, &unknown);
    if (unknown) msg_line(Msg::TERM_PICTURE_BAD, v);
    set.trace_times = getenv("TOVRA_TRACE_TIMES") && *getenv("TOVRA_TRACE_TIMES") == '1';
    set.facts.stdout_tty = isatty(1);
    set.facts.display = (getenv("DISPLAY") && *getenv("DISPLAY")) ||
                        (getenv("WAYLAND_DISPLAY") && *getenv("WAYLAND_DISPLAY"));
    read_panel_setting();
}

// The machine cannot run without its screen: nothing would be drawn and no
// key read. Nothing is held yet, so a line and the exit are all there is.
[[noreturn]] void no_thread() {
    msg_line(Msg::NO_SCREEN_THREAD);
    _exit(PC_EXIT_REFUSED);
}

// Only a fault of the thread itself must reach the crash handler (the
// thread unblocks those), since a blocked fault ends the process without one.
void start_thread() {
    if (pc_host_thread(&front.settings.thread, front_loop, THREAD_STACK) != 0) no_thread();
}

// Every setting is written before the thread exists, which makes them its
// to read without a lock.
void fe_start() {
    if (front.shared.running.exchange(true)) return;
    read_setting();
    // Code page 437 goes out as UTF-8 whatever the user's locale says.
    setlocale(LC_CTYPE, "");
    if (strcmp(nl_langinfo(CODESET), "UTF-8") != 0) setlocale(LC_CTYPE, "C.UTF-8");
    // No handler for resizes: it would run on the CPU thread, inside a task;
    // the screen's thread reads them (tty.h). Ignored, so that curses puts
    // no handler of its own there.
    struct sigaction sa;
    if (sigaction(SIGWINCH, nullptr, &sa) == 0 && sa.sa_handler == SIG_DFL)
        signal(SIGWINCH, SIG_IGN);
    host_watch_resizes();
    memcpy(front.settings.poweron_page, pc_text_page(), TEXT_PAGE_BYTES);
    int *wake = front.settings.wake_pipe;
    if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) wake[0] = wake[1] = -1;
    start_thread();
    atexit(fe_stop);
}

// Async-signal-safe: a crash or a termination signal, on the CPU thread or
// on this one.
void fe_restore() {
    Screen *s = front.shared.current.load();
    if (s) s->restore_async();
    tty_give_back_for_good();
}

// On the CPU thread, from bios_setmode; write is async-signal-safe.
void fe_wake() {
    if (front.settings.wake_pipe[1] >= 0) [[maybe_unused]]
        ssize_t n = write(front.settings.wake_pipe[1], "", 1);
}

// SIGTSTP: the shell gets its terminal back while the process is stopped.
void fe_suspend() { tty_suspend(); }

// SIGCONT: the thread takes the terminal again at its next look.
void fe_resume() {
    front.shared.resume.store(true);
    fe_wake();
}

const PcFrontend FRONTEND = {fe_start, fe_stop, fe_restore, fe_wake, fe_suspend, fe_resume};

struct Register {
    Register() { pc_register_frontend(&FRONTEND); }
} registration;

// Failed captures are said again once the terminal is the user's.
void say_notes_after() {
    for (const std::string &line : front.look.notes_after) fprintf(stderr, "%s\n", line.c_str());
    front.look.notes_after.clear();
}

} // namespace

// At exit, from the thread that calls exit, and once more after the
// window's libraries (look.cpp): wakes the thread and waits for it to give
// its screen back, but never for long, then gives the terminal back itself.
// An exit on the front-end thread itself (a library that gives up there, as
// ncurses does when out of memory) cannot wait for its own thread: the
// terminal is given back here and then, over whatever the library said on
// the screen it leaves, the line that says the program ends.
void fe_stop() {
    if (!front.shared.running.load() || front.shared.quit.exchange(true)) return;
    if (pthread_equal(pthread_self(), front.settings.thread)) {
        bool held = tty_held();
        tty_give_back_for_good();
        if (held) msg_line(Msg::SCREEN_FAILED);
        return;
    }
    fe_wake();
    for (int waited = 0; !front.shared.finished.load() && waited < STOP_WAIT_MS; waited++) {
        timespec ms = {0, 1000000};
        nanosleep(&ms, nullptr);
    }
    if (front.shared.finished.load()) {
        pthread_join(front.settings.thread, nullptr);
        say_notes_after();
    } else {
        tty_give_back_for_good();
    }
}
