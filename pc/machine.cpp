// Power-on before main, and the ways the machine ends: normal exit, a
// termination signal, a crash. Each gives back what the front end holds.
#include "machine.h"
#include "internal.h"
#include "messages.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
std::atomic<const PcFrontend *> frontend{nullptr};
std::atomic<const PcObserver *> observer{nullptr};
std::atomic<bool> powered{false};
alignas(16) char crash_stack[64 * 1024];

// ---- Before anything else, even the libraries' own start-up code.

// The main task runs on the process's own stack, and some libraries' start-up
// code takes more than a few KiB of it.
constexpr rlim_t LEAST_STACK = 64 * 1024;

// A decimal number without stdio, which may not be ready yet.
const char *decimal(unsigned long n, char (&buf)[24]) {
    char *p = buf + sizeof buf - 1;
    *p = '\0';
    do *--p = char('0' + n % 10);
    while ((n /= 10) != 0);
    return p;
}

void refuse_small_stack(rlim_t have) {
    char have_kib[24], least_kib[24];
    const char *args[] = {decimal(have / 1024, have_kib), decimal(LEAST_STACK / 1024, least_kib)};
    msg_say(Msg::STACK_TOO_SMALL, args, 2);
    _exit(PC_EXIT_REFUSED);
}

// A stack limit below the least is raised where the hard limit allows it;
// the stack grows up to the limit in force when it needs to.
void ensure_stack() {
    rlimit r;
    if (getrlimit(RLIMIT_STACK, &r) != 0 || r.rlim_cur == RLIM_INFINITY ||
        r.rlim_cur >= LEAST_STACK)
        return;
    if (r.rlim_max != RLIM_INFINITY && r.rlim_max < LEAST_STACK) refuse_small_stack(r.rlim_cur);
    r.rlim_cur = LEAST_STACK;
    if (setrlimit(RLIMIT_STACK, &r) != 0) refuse_small_stack(r.rlim_cur);
}

// A descriptor 0, 1 or 2 left closed would be the next file opened: the
// front end's wake-up pipe read as keys, or a picture written to.
void ensure_standard_fds() {
    for (int fd = 0; fd <= 2; fd++)
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            int got = open("/dev/null", O_RDWR);
            if (got >= 0 && got != fd) close(got); // cannot happen: the lowest is taken
        }
}

// Runs from the program's preinit array, before any library's constructor.
// Not instrumented: the sanitizers may not be up yet.
__attribute__((no_sanitize("address", "undefined"))) void early_power_on(int, char **, char **) {
    ensure_standard_fds();
    ensure_stack();
}
__attribute__((section(".preinit_array"), used)) void (*early)(int, char **,
                                                               char **) = early_power_on;

// ---- How each signal that would end the process is taken.

enum class Ending { NONE, CRASH, TERMINATE, STOP, CONTINUE };

Ending ending_of(int sig) {
    if (pc_crash_signal(sig)) return Ending::CRASH;
    switch (sig) {
    case SIGHUP:
    case SIGINT:
    case SIGQUIT:
    case SIGTERM:
    case SIGPIPE:
    case SIGUSR1:
    case SIGXCPU:
    case SIGXFSZ:
    case SIGVTALRM:
    case SIGPROF:
    case SIGIO:
    case SIGPWR:
    case SIGSTKFLT:
        return Ending::TERMINATE;
    case SIGTSTP:
        return Ending::STOP;
    case SIGCONT:
        return Ending::CONTINUE;
    default:
        return sig >= SIGRTMIN && sig <= SIGRTMAX ? Ending::TERMINATE : Ending::NONE;
    }
}

// Names are made at power-on, so that a handler only reads them.
constexpr int MAX_SIGNAL = 65;
char names[MAX_SIGNAL][24];

void name_signals() {
    for (int sig = 1; sig < MAX_SIGNAL; sig++) {
        const char *abbrev = sigabbrev_np(sig);
        if (sig == SIGRTMIN)
            snprintf(names[sig], sizeof names[sig], "SIGRTMIN");
        else if (sig > SIGRTMIN && sig <= SIGRTMAX)
            snprintf(names[sig], sizeof names[sig], "SIGRTMIN+%d", sig - SIGRTMIN);
        else
            snprintf(names[sig], sizeof names[sig], "SIG%s", abbrev ? abbrev : "?");
    }
}

const char *signal_name(int sig) { return sig > 0 && sig < MAX_SIGNAL ? names[sig] : "?"; }

// The run's record is finished after the screen is given back, so that a
// crash's terminal comes back first; once only, whichever end comes first.
void observer_end(int sig) {
    const PcObserver *ob = observer.exchange(nullptr);
    if (ob && ob->end) ob->end(sig);
}

void machine_end() {
    pit_stop_host();
    const PcFrontend *fe = frontend.exchange(nullptr);
    if (fe && fe->stop) fe->stop();
    observer_end(0);
}

// A front end's stop need not be async-signal-safe, so every signal path
// gives the device back through restore, which must be.
void give_back_async() {
    pit_stop_host();
    const PcFrontend *fe = frontend.exchange(nullptr);
    if (fe && fe->restore) fe->restore();
}

// The end of a signal's path. Not a call the compiler knows never returns:
// before such a call the address sanitizer asks for the thread's stack,
// under a lock that the signal may have interrupted its holder of.
void end_process(int code) { syscall(SYS_exit_group, code); }

void on_terminate(int sig) {
    give_back_async();
    const char *name[] = {signal_name(sig)};
    msg_say(Msg::INTERRUPTED, name, 1);
    observer_end(sig);
    end_process(128 + sig);
}

void on_crash(int sig, siginfo_t *info, void *) {
    give_back_async();
    bool overflow = (sig == SIGSEGV || sig == SIGBUS) && stack_guard_hit(info->si_addr);
    const char *name[] = {signal_name(sig)};
    if (overflow)
        msg_say(Msg::TASK_STACK_OVERFLOW);
    else
        msg_say(Msg::CRASH, name, 1);
    observer_end(sig);
    end_process(128 + sig);
}

// Stopped as the shell asked, with the terminal given back meanwhile, and
// taken again once the process goes on. The front end is told to take it
// here as well as from SIGCONT's handler: in an orphaned process group the
// kernel discards the stop, and no SIGCONT ever comes.
void on_stop(int sig) {
    int saved = errno;
    const PcFrontend *fe = frontend.load();
    if (fe && fe->suspend) fe->suspend();
    signal(sig, SIG_DFL);
    sigset_t just;
    sigemptyset(&just);
    sigaddset(&just, sig);
    raise(sig);
    pthread_sigmask(SIG_UNBLOCK, &just, nullptr); // stops here until SIGCONT
    pthread_sigmask(SIG_BLOCK, &just, nullptr);
    struct sigaction sa = {};
    sigfillset(&sa.sa_mask);
    sa.sa_handler = on_stop;
    sigaction(sig, &sa, nullptr);
    if (fe && fe->resume) fe->resume();
    errno = saved;
}

void on_continue(int) {
    int saved = errno;
    const PcFrontend *fe = frontend.load();
    if (fe && fe->resume) fe->resume();
    errno = saved;
}

// The interrupt lines' signals are the machine's own.
void take_signal(int sig) {
    if (sig == irq_signal(0) || sig == irq_signal(1)) return;
    Ending e = ending_of(sig);
    if (e == Ending::NONE) return;
    struct sigaction sa = {};
    sigfillset(&sa.sa_mask); // no interrupt may run the system under a handler
    if (e == Ending::CRASH) {
        sa.sa_sigaction = on_crash;
        sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    } else {
        sa.sa_handler = e == Ending::TERMINATE ? on_terminate
                        : e == Ending::STOP    ? on_stop
                                               : on_continue;
        sa.sa_flags = e == Ending::CONTINUE ? SA_RESTART : 0;
    }
    sigaction(sig, &sa, nullptr);
}

void install_end_handlers() {
    name_signals();
    stack_t ss = {};
    ss.ss_sp = crash_stack;
    ss.ss_size = sizeof crash_stack;
    sigaltstack(&ss, nullptr); // an overflowed task stack has no room for the handler
    for (int sig = 1; sig < MAX_SIGNAL && sig <= SIGRTMAX; sig++) take_signal(sig);
    atexit(machine_end);
}

// What runs before main, all of it, in this order; this is the one place
// that says so. It is implicit, started by the toolchain rather than called,
// because main is the system's own: it calls the kernel and the BIOS, and
// knows nothing of a machine to switch on, of screens or of a recorder.
//  1. early_power_on, from the program's preinit array, before any library's
//     constructor: descriptors 0 to 2 open, and a stack large enough.
//  2. power_on, here, a constructor of priority 101, before every ordinary
//     static constructor, so that the system, its tests and the screens all
//     find the machine up: disk, interrupt controller, BIOS, the ending
//     handlers (before the timer, whose ticks a termination must be able to
//     stop), timer chip, clock.
//  3. The ordinary static constructors, in link order. First the screens'
//     registration (screens/frontend.cpp), then the recorder's
//     (observe/autostart.cpp): each a static object that registers itself
//     here and is started at once, the machine being up. The recorder asks
//     the screens whether a panel can be shown, so the screens come first;
//     tovra_add_screens_and_recorder (the top CMakeLists.txt) links them in
//     that order, as OBJECT libraries, since nothing calls them by name.
//     Then the libraries' own, the kernel's lists readyq, blockedq and
//     mboxes among them (kernel/list.cpp). This file itself is kept in every
//     program by the anchor pc_machine_anchor on the link line.
// A program linked without the screens or the recorder (a unit test) runs
// without them. Then main.
__attribute__((constructor(101))) void power_on() {
    disk_power_on(); // first: it sets the environment, before any thread exists
    irq_install_host();
    bios_power_on();
    install_end_handlers();
    pit_power_on();
    clock_power_on();
    powered = true;
    const PcFrontend *fe = frontend.load();
    if (fe && fe->start) fe->start();
    const PcObserver *ob = observer.load();
    if (ob && ob->start) ob->start();
}
} // namespace

// Referenced from the link line, so that power-on is linked into every program.
extern "C" const int pc_machine_anchor = 1;

void frontend_wake() {
    const PcFrontend *fe = frontend.load();
    if (fe && fe->wake) fe->wake();
}

bool frontend_attached() { return frontend.load() != nullptr; }

void pc_register_frontend(const PcFrontend *fe) {
    frontend = fe;
    if (powered && fe && fe->start) fe->start();
}

int pc_host_thread(pthread_t *thread, void *(*run)(void *), size_t stack) {
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    pthread_attr_t attr;
    int rc = pthread_attr_init(&attr);
    if (rc == 0) rc = pthread_attr_setstacksize(&attr, stack);
    if (rc == 0) rc = pthread_create(thread, &attr, run, nullptr);
    pthread_attr_destroy(&attr);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return rc;
}

void pc_register_observer(const PcObserver *ob) {
    observer = ob;
    if (powered && ob && ob->start) ob->start();
}

void pc_capture_taken(const char *file) {
    const PcObserver *ob = observer.load();
    if (ob && ob->captured) ob->captured(file);
}
