// The signals that end a process by default and that a program may catch,
// on Linux, with the names the program gives them; SIGALRM and SIGUSR2 are
// not among them, being the virtual PC's interrupt lines. A fault is one
// the program reports as a crash.
#pragma once

#include <csignal>
#include <string>
#include <vector>

struct EndingSignal {
    int sig;
    std::string name;
    bool fault;
};

inline std::vector<EndingSignal> ending_signals() {
    std::vector<EndingSignal> v = {
        {SIGHUP, "SIGHUP", false},       {SIGINT, "SIGINT", false},
        {SIGQUIT, "SIGQUIT", false},     {SIGTERM, "SIGTERM", false},
        {SIGPIPE, "SIGPIPE", false},     {SIGUSR1, "SIGUSR1", false},
        {SIGXCPU, "SIGXCPU", false},     {SIGXFSZ, "SIGXFSZ", false},
        {SIGVTALRM, "SIGVTALRM", false}, {SIGPROF, "SIGPROF", false},
        {SIGIO, "SIGPOLL", false},       {SIGPWR, "SIGPWR", false},
        {SIGSTKFLT, "SIGSTKFLT", false}, {SIGILL, "SIGILL", true},
        {SIGTRAP, "SIGTRAP", true},      {SIGABRT, "SIGABRT", true},
        {SIGBUS, "SIGBUS", true},        {SIGFPE, "SIGFPE", true},
        {SIGSEGV, "SIGSEGV", true},      {SIGSYS, "SIGSYS", true},
    };
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; sig++)
        v.push_back({sig,
                     sig == SIGRTMIN ? "SIGRTMIN" : "SIGRTMIN+" + std::to_string(sig - SIGRTMIN),
                     false});
    return v;
}

// The one line the program says when the signal ends it.
inline std::string ending_line(const EndingSignal &s) {
    return s.fault ? "TOVRA: fallo grave (señal " + s.name + "); programa detenido."
                   : "TOVRA: interrumpido (" + s.name + ").";
}
