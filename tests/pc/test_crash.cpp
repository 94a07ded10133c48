// How the machine ends: every way gives back what the front end holds, and a
// crash or a termination signal says so in one line on standard error.
#include "machine.h"
#include "pc.h"

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

void mark(const char *s) { (void)!write(STDERR_FILENO, s, strlen(s)); }

const PcFrontend fake = {[] { mark("[start]"); }, [] { mark("[stop]"); }, [] { mark("[restore]"); },
                         nullptr};

constexpr uint32_t STACK = 16 * 1024;
void *main_sp, *task_sp;
void *to_task(void *sp) {
    main_sp = sp;
    return task_sp;
}

volatile int depth_limit = 1 << 30; // far beyond any stack
int deeper(int n) {
    volatile char room[512];
    room[0] = char(n);
    if (n == depth_limit) return 0;
    return deeper(n + 1) + room[0];
}

void overflow(uint32_t) { deeper(0); }
void no_exit() {}

void run_overflowing_task() {
    void *base = cpu_stack_alloc(STACK);
    task_sp = cpu_initframe(static_cast<char *>(base) + STACK, overflow, 0, no_exit);
    cpu_cli();
    cpu_switch(to_task);
}

// A page that no one may touch, and that no sanitizer mistakes for null.
void forbidden_write() {
    void *page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int *>(page) = 1;
}

using Ending = void (*)();
struct Case {
    const char *name;
    Ending how;
    int status;
    const char *stderr_regex;
} cases[] = {
    {"overflow", run_overflowing_task, 128 + SIGSEGV,
     "^\\[start\\]\\[restore\\]TOVRA: desbordamiento de la pila de una tarea; programa "
     "detenido\\.\n$"},
    {"fault", forbidden_write, 128 + SIGSEGV,
     "^\\[start\\]\\[restore\\]TOVRA: fallo grave \\(se.*al SIGSEGV\\); programa detenido\\.\n$"},
    {"abort", [] { abort(); }, 128 + SIGABRT,
     "\\[restore\\]TOVRA: fallo grave \\(se.*al SIGABRT\\)"},
    {"term", [] { raise(SIGTERM); }, 128 + SIGTERM,
     "^\\[start\\]\\[restore\\]TOVRA: interrumpido \\(SIGTERM\\)\\.\n$"},
    {"hup", [] { raise(SIGHUP); }, 128 + SIGHUP, "\\[restore\\]TOVRA: interrumpido \\(SIGHUP\\)"},
    {"int", [] { raise(SIGINT); }, 128 + SIGINT, "\\[restore\\]TOVRA: interrumpido \\(SIGINT\\)"},
    {"exit", [] { exit(3); }, 3, "^\\[start\\]\\[stop\\]$"},
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

class Ends : public ::testing::TestWithParam<Case> {};

TEST_P(Ends, GiveBackAndSayWhy) {
    const Case &c = GetParam();
    EXPECT_EXIT(
        {
            pc_timer_manual(true);
            pc_register_frontend(&fake); // after power-on: started at once
            c.how();
            exit(0);
        },
        ::testing::ExitedWithCode(c.status), c.stderr_regex);
}

INSTANTIATE_TEST_SUITE_P(Ways, Ends, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case> &i) { return i.param.name; });

} // namespace
