// How the machine ends: every way gives back what the front end holds, and a
// crash or a termination signal says so in one line on standard error.
#include "ending_signals.h"
#include "machine.h"
#include "pc.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void mark(const char *s) { (void)!write(STDERR_FILENO, s, strlen(s)); }

const PcFrontend fake = {[] { mark("[start]"); },   [] { mark("[stop]"); },
                         [] { mark("[restore]"); }, nullptr,
                         [] { mark("[suspend]"); }, [] { mark("[resume]"); }};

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

// Its guard page is known however many stacks came before.
void run_overflowing_task_after_many() {
    for (int i = 0; i < 300; i++) cpu_stack_alloc(STACK);
    run_overflowing_task();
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
    {"overflow_after_300_stacks", run_overflowing_task_after_many, 128 + SIGSEGV,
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

// Every signal that would end the process without a word (a core dump for
// some) gives the terminal back and says which it was: those a user or the
// system sends to end it, and the faults.
TEST(Ends, EverySignalThatWouldEndItGivesBackAndSaysWhich) {
    for (const EndingSignal &s : ending_signals()) {
        // The list that the screens' thread and the run's report read too.
        EXPECT_EQ(pc_crash_signal(s.sig), s.fault) << s.name;
        std::string why;
        for (char c : ending_line(s)) {
            if (strchr("()+.", c)) why += '\\';
            why += c;
        }
        EXPECT_EXIT(
            {
                pc_timer_manual(true);
                pc_register_frontend(&fake);
                raise(s.sig);
                exit(0);
            },
            ::testing::ExitedWithCode(128 + s.sig), "^\\[start\\]\\[restore\\]" + why + "\n$")
            << s.name;
    }
}

// The child's marks on standard error, read once it has ended.
std::string marks_of(int fd) {
    std::string got;
    char buf[256];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) got.append(buf, size_t(n));
    close(fd);
    return got;
}

// A child that raises SIGTSTP. In a group of its own under this process it
// stops as a shell's job does; made the leader of a session of its own, its
// group is orphaned, and the kernel discards the stop.
pid_t stopping_child(bool orphaned, int *marks) {
    int out[2];
    if (pipe(out) != 0) return -1;
    pid_t child = fork();
    if (child == 0) {
        if (orphaned)
            setsid();
        else
            setpgid(0, 0);
        dup2(out[1], STDERR_FILENO);
        pc_timer_manual(true);
        pc_register_frontend(&fake);
        raise(SIGTSTP);
        mark("[went on]");
        _exit(0);
    }
    close(out[1]);
    *marks = out[0];
    return child;
}

// SIGTSTP: the terminal is given back and the process stops; SIGCONT lets it
// go on and has the front end take the terminal again.
TEST(Stops, TerminalGivenBackWhileStoppedAndTakenAgainAfter) {
    int marks;
    pid_t child = stopping_child(false, &marks);
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
    EXPECT_TRUE(WIFSTOPPED(status) && WSTOPSIG(status) == SIGTSTP) << status;
    kill(child, SIGCONT);
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // Taken again as the stop ends, and again when SIGCONT's own handler runs.
    EXPECT_EQ(marks_of(marks), "[start][suspend][resume][resume][went on]");
}

// Where the stop is discarded, the terminal is taken back at once: no
// SIGCONT would ever come to take it.
TEST(Stops, AStopThatNeverComesGivesTheTerminalBackAtOnce) {
    int marks;
    pid_t child = stopping_child(true, &marks);
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(marks_of(marks), "[start][suspend][resume][went on]");
}

} // namespace
