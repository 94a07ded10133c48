// Power-on before main, and the ways the machine ends: normal exit, a
// termination signal, a crash. Each gives back what the front end holds.
#include "machine.h"
#include "internal.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {
std::atomic<const PcFrontend *> frontend{nullptr};
std::atomic<const PcObserver *> observer{nullptr};
std::atomic<bool> powered{false};
alignas(16) char crash_stack[64 * 1024];

void say(const char *a, const char *b = "", const char *c = "") {
    for (const char *s : {a, b, c}) {
        size_t n = strlen(s);
        while (n > 0) {
            ssize_t w = write(STDERR_FILENO, s, n);
            if (w <= 0) break;
            s += w;
            n -= size_t(w);
        }
    }
}

const char *signal_name(int sig) {
    switch (sig) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "?";
    }
}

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

void on_terminate(int sig) {
    give_back_async();
    say("TOVRA: interrumpido (", signal_name(sig), ").\n");
    observer_end(sig);
    _exit(128 + sig);
}

void on_crash(int sig, siginfo_t *info, void *) {
    give_back_async();
    bool overflow = (sig == SIGSEGV || sig == SIGBUS) && stack_guard_hit(info->si_addr);
    if (overflow)
        say("TOVRA: desbordamiento de la pila de una tarea; programa detenido.\n");
    else
        say("TOVRA: fallo grave (señal ", signal_name(sig), "); programa detenido.\n");
    observer_end(sig);
    _exit(128 + sig);
}

void install_end_handlers() {
    stack_t ss = {};
    ss.ss_sp = crash_stack;
    ss.ss_size = sizeof crash_stack;
    sigaltstack(&ss, nullptr); // an overflowed task stack has no room for the handler
    struct sigaction sa = {};
    sigemptyset(&sa.sa_mask);
    sa.sa_sigaction = on_crash;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) sigaction(sig, &sa, nullptr);
    sa = {};
    sigfillset(&sa.sa_mask);
    sa.sa_handler = on_terminate;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
    atexit(machine_end);
}

// Runs before every ordinary static constructor, so the system, its tests
// and the front ends all find the machine up.
__attribute__((constructor(101))) void power_on() {
    disk_power_on(); // first: it sets the environment, before any thread exists
    irq_install_host();
    bios_power_on();
    pit_power_on();
    clock_power_on();
    install_end_handlers();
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

void pc_register_observer(const PcObserver *ob) {
    observer = ob;
    if (powered && ob && ob->start) ob->start();
}
