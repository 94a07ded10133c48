// Every catchable signal that would end the process by default, sent at a
// random moment of the start-up or of the run, in tmux: the terminal as it
// was (`stty -a`, the normal screen, the cursor shown) and one line in
// Spanish that says which signal it was. Both builds, the text display and
// the picture in the terminal.
//
// TOVRA_SIGNAL_RUNS sets the runs of each signal in each display (default 4:
// both programs, each at start-up and during the run); docs/reliability.md
// records the full count.
#include "ending_signals.h"
#include "tmux_session.h"

#include <gtest/gtest.h>

#include "shell_quote.h"
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <thread>

// Found by gtest beside the type, which is not in this file's namespace.
void PrintTo(const EndingSignal &s, std::ostream *os) { *os << s.name; }

namespace {

struct Build {
    const char *name, *program;
};
const Build BUILDS[] = {{"buzones", BUZONES}, {"semaforos", SEMAFOROS}};

struct Display {
    const char *name, *option;
};
const Display DISPLAYS[] = {{"Text", "-t"}, {"Picture", ""}};

int runs() {
    const char *v = getenv("TOVRA_SIGNAL_RUNS");
    int n = v ? atoi(v) : 0;
    return n > 0 ? n : 4;
}

// The sanitizer's own handler for a fault deadlocks when the signal lands
// while its runtime holds its allocator's lock, as it does in its start-up;
// these signals come from outside, so they are left to the program.
const char NO_SANITIZER_SIGNALS[] =
    "\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}handle_segv=0:handle_sigbus=0:"
    "handle_sigfpe=0:handle_sigill=0:handle_abort=0\"";

constexpr int PATIENCE_S = 60; // for what a loaded host may delay; only a failure waits it

// The program under the pane, looked for every millisecond: the start-up is
// over in a few dozen of them.
std::string program_pid_soon(TmuxSession &tmux, const char *program) {
    std::string shell, pid;
    if (!eventually([&] { return !(shell = tmux.pane("#{pane_pid}")).empty(); }, PATIENCE_S))
        return "";
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(PATIENCE_S);
    while ((pid = descendant_running(shell, program)).empty() &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return pid;
}

// Whether the process catches every signal of the table yet: until then it
// is still starting, before its own code has run, and may die unheard.
bool catches_them_all(const std::string &pid) {
    std::istringstream status(file_text("/proc/" + pid + "/status"));
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, 7, "SigCgt:") != 0) continue;
        unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
        for (const EndingSignal &s : ending_signals())
            if (!(caught & (1ULL << (s.sig - 1)))) return false;
        return true;
    }
    return false;
}

// Lines of the pane that hold the program's "TOVRA:", as they stand.
std::vector<std::string> program_lines(const std::string &shown) {
    std::vector<std::string> v;
    std::istringstream in(shown);
    for (std::string line; std::getline(in, line);) {
        if (line.find("TOVRA:") == std::string::npos) continue;
        line.erase(line.find_last_not_of(' ') + 1);
        v.push_back(line);
    }
    return v;
}

struct Run {
    const Build &build;
    const Display &display;
    bool at_start;
    bool after_handlers; // a start-up moment counted from when they are in place
    int delay_us;
};

std::string describe(const Run &r) {
    return std::string(r.build.name) + " " + r.display.name + (r.at_start ? " start-up" : " run") +
           (r.after_handlers ? " after the handlers" : "") + " +" + std::to_string(r.delay_us) +
           " us";
}

// Where the runs' signals landed, for the summary of a long run.
struct Landed {
    int before_handlers = 0, in_start_up = 0, in_run = 0;
};

void send_and_check(const EndingSignal &s, const Run &r, Landed &landed) {
    SCOPED_TRACE(describe(r));
    TmuxSession tmux;
    tmux.start("ulimit -c 0; cd " + shell_quote(PICTURES) + " && ASAN_OPTIONS=" +
               NO_SANITIZER_SIGNALS + " TOVRA_SCREEN=terminal TOVRA_SPEED=4 " +
               shell_quote(r.build.program) + " " + r.display.option);
    std::string pid = program_pid_soon(tmux, r.build.program);
    ASSERT_FALSE(pid.empty()) << tmux.plain();
    if (!r.at_start) {
        ASSERT_TRUE(eventually([&] { return tmux.pane("#{alternate_on}") == "1"; }, PATIENCE_S))
            << tmux.plain();
    }
    if (r.after_handlers) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(PATIENCE_S);
        while (!catches_them_all(pid) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    std::this_thread::sleep_for(std::chrono::microseconds(r.delay_us));
    bool handled = catches_them_all(pid);
    kill(pid_t(std::stoi(pid)), s.sig);
    (!handled ? landed.before_handlers : r.at_start ? landed.in_start_up : landed.in_run)++;
    ASSERT_TRUE(tmux.ended(PATIENCE_S)) << tmux.plain();
    EXPECT_EQ(tmux.stty_after(), tmux.stty_before());
    EXPECT_EQ(tmux.pane("#{cursor_flag}"), "1") << "cursor hidden";
    EXPECT_EQ(tmux.pane("#{alternate_on}"), "0") << "still on the alternate screen";
    std::string shown = tmux.joined();
    std::vector<std::string> lines = program_lines(shown);
    if (handled) {
        EXPECT_EQ(tmux.exit_status(), 128 + s.sig);
        EXPECT_EQ(lines, std::vector<std::string>{ending_line(s)}) << shown;
    } else {
        // Killed before its handlers existed: nothing was taken yet to give
        // back. A sanitizer's own handler may have answered a fault.
        EXPECT_NE(tmux.exit_status(), 0);
        EXPECT_LE(lines.size(), 1u) << shown;
    }
}

class EverySignal : public ::testing::TestWithParam<EndingSignal> {};

TEST_P(EverySignal, TerminalAsItWasAndOneLine) {
    std::mt19937 random{std::random_device{}()};
    // Half the start-up moments from the first sight of the process, most of
    // which land before its handlers; half from when they are in place, while
    // the machine powers on and the terminal is taken.
    std::uniform_int_distribution<int> start_up(0, 20000), powering_on(0, 30000),
        running(0, 400000); // us
    Landed landed;
    for (const Display &display : DISPLAYS)
        for (int i = 0; i < runs(); i++) {
            bool at_start = i % 2 == 0;
            const Build &build = BUILDS[(i / 2) % 2];
            bool after_handlers = at_start && ((i % 4 == 2) != ((i / 4) % 2 == 1));
            int delay = !at_start        ? running(random)
                        : after_handlers ? powering_on(random)
                                         : start_up(random);
            send_and_check(GetParam(), {build, display, at_start, after_handlers, delay}, landed);
        }
    printf("%s: %d runs: %d before the handlers, %d later in the start-up, %d in the run\n",
           GetParam().name.c_str(), 2 * runs(), landed.before_handlers, landed.in_start_up,
           landed.in_run);
}

std::string signal_case_name(const ::testing::TestParamInfo<EndingSignal> &i) {
    std::string n = i.param.name;
    for (char &c : n)
        if (c == '+') c = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(Signals, EverySignal, ::testing::ValuesIn(ending_signals()),
                         signal_case_name);

} // namespace
