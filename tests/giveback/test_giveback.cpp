// Every way the demonstration ends gives the terminal back as it was: the
// same `stty -a`, the cursor shown, the normal screen; and where it did not
// end normally, one clear line in Spanish and an exit status that says why.
// Both builds, the text display and the picture in the terminal, in tmux; the
// window closed under Xvfb. The run's trace and report are complete after
// every one of these ends.
#include "tmux_session.h"
#include "x11_session.h"

#include <gtest/gtest.h>

#include "shell_quote.h"
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

enum class How { KEYS, SIGNAL, FAULT };

struct Ending {
    const char *name;
    How how;
    const char *what; // tmux keys, a signal name, or the fault
    int status;
    const char *message; // on the terminal after the end; empty: none
    const char *ended;   // how the report says the run ended
};

const Ending ENDINGS[] = {
    {"Esc", How::KEYS, "Escape", 0, "", "el programa terminó"},
    {"CtrlC", How::KEYS, "C-c", 128 + 2, "TOVRA: interrumpido (SIGINT).", "interrumpido (SIGINT)"},
    {"Term", How::SIGNAL, "TERM", 128 + 15, "TOVRA: interrumpido (SIGTERM).",
     "interrumpido (SIGTERM)"},
    {"Hup", How::SIGNAL, "HUP", 128 + 1, "TOVRA: interrumpido (SIGHUP).", "interrumpido (SIGHUP)"},
    {"Crash", How::FAULT, "crash", 128 + 11,
     "TOVRA: fallo grave (se\xc3\xb1"
     "al SIGSEGV); programa detenido.",
     "fallo grave (SIGSEGV)"},
    {"Overflow", How::FAULT, "overflow", 128 + 11,
     "TOVRA: desbordamiento de la pila de una tarea; programa detenido.", "fallo grave (SIGSEGV)"},
};

struct Build {
    const char *name, *program, *faulty;
};
const Build BUILDS[] = {{"buzones", BUZONES, FAULTY_BUZONES},
                        {"semaforos", SEMAFOROS, FAULTY_SEMAFOROS}};

struct Display {
    const char *name, *option, *env;
    int cols = 100; // of the terminal: from 116 the panel stands beside the screen
};
// The picture in symbols, as tmux takes it, and in sixels, forced: tmux drops
// them, but what gives the terminal back then clears the images first. The
// text page and the symbols again with the panel beside them.
const Display DISPLAYS[] = {{"Text", "-t", ""},
                            {"Symbols", "", ""},
                            {"Sixel", "", "TOVRA_TERM_PICTURE=sixel "},
                            {"TextPanel", "-t", "", 120},
                            {"SymbolsPanel", "", "", 120}};

using Case = std::tuple<Build, Display, Ending>;

void PrintTo(const Build &b, std::ostream *os) { *os << b.name; }
void PrintTo(const Display &d, std::ostream *os) { *os << d.name; }
void PrintTo(const Ending &e, std::ostream *os) { *os << e.name; }

// Where each case's run is recorded: a folder of its own, since two runs of
// the suite on one machine would otherwise write the same two files.
struct Record {
    std::string dir, trace, report;
    explicit Record(const std::string &name) {
        char tmpl[] = "/tmp/tovra_record_XXXXXX";
        if (mkdtemp(tmpl)) dir = tmpl;
        trace = dir + "/giveback-" + name + ".json";
        report = dir + "/giveback-" + name + ".html";
    }
    ~Record() {
        if (!dir.empty() && !::testing::Test::HasFailure()) shell_output("rm -rf " + dir);
    }
    std::string env() const {
        return "TOVRA_TRACE=" + shell_quote(trace) + " TOVRA_REPORT=" + shell_quote(report) + " ";
    }
};

// Both files whole: the trace parses and nests, nothing was lost at this
// pace, the report's figures are the trace's and it tells how the run ended.
void expect_recorded(const Record &r, const std::string &ended) {
    std::string out =
        shell_output("python3 " + shell_quote(CHECK_TRACE) + " " + shell_quote(r.trace) +
                     " --report " + shell_quote(r.report) + " --lost-zero 2>&1; echo status $?");
    EXPECT_NE(out.find("status 0"), std::string::npos) << out;
    std::ifstream in(r.report);
    std::stringstream page;
    page << in.rdbuf();
    std::string html = page.str();
    EXPECT_EQ(html.substr(html.size() < 8 ? 0 : html.size() - 8), "</html>\n")
        << "the report is cut";
    EXPECT_NE(html.find("Fin: " + ended + "."), std::string::npos)
        << "the report does not say: " << ended;
}

std::string command(const Case &c, const Record &r) {
    const auto &[build, display, ending] = c;
    std::string prog = ending.how == How::FAULT ? shell_quote(build.faulty) + " " + ending.what
                                                : shell_quote(build.program);
    // A quicker virtual clock brings the faults' redraws sooner. The trap
    // keeps the wrapper alive through Ctrl-C, as an interactive shell would
    // be, while the program still gets the signal with its default action.
    return "trap : INT; cd " + shell_quote(PICTURES) + " && TOVRA_SCREEN=terminal TOVRA_SPEED=4 " +
           r.env() + display.env + prog + " " + display.option;
}

// The terminal as it was before the program started, and the message.
void expect_given_back(TmuxSession &tmux, int status, const std::string &message) {
    ASSERT_TRUE(tmux.ended()) << tmux.plain();
    EXPECT_EQ(tmux.exit_status(), status);
    EXPECT_FALSE(tmux.stty_before().empty());
    EXPECT_EQ(tmux.stty_after(), tmux.stty_before());
    EXPECT_EQ(tmux.pane("#{cursor_flag}"), "1") << "cursor hidden";
    EXPECT_EQ(tmux.pane("#{alternate_on}"), "0") << "still on the alternate screen";
    std::string shown = tmux.joined();
    if (*message.c_str())
        EXPECT_NE(shown.find(message), std::string::npos) << shown;
    else
        EXPECT_EQ(shown.find("TOVRA:"), std::string::npos) << shown;
}

class GiveBack : public ::testing::TestWithParam<Case> {};

TEST_P(GiveBack, TerminalAsItWasAndWhy) {
    const Ending &ending = std::get<2>(GetParam());
    const auto &[build, display, how] = GetParam();
    Record record(std::string(build.name) + display.name + how.name);
    TmuxSession tmux;
    tmux.start(command(GetParam(), record), display.cols);
    ASSERT_TRUE(eventually([&] { return tmux.pane("#{alternate_on}") == "1"; }))
        << "the program never took the terminal:\n"
        << tmux.plain();
    // A fault may come before the first look draws the panel.
    if (display.cols >= 116 && ending.how != How::FAULT) {
        ASSERT_TRUE(eventually([&] { return tmux.shows("F9 panel"); }))
            << "the panel never showed:\n"
            << tmux.plain();
    }
    if (ending.how == How::KEYS) tmux.keys(ending.what);
    if (ending.how == How::SIGNAL) {
        const char *program = std::get<0>(GetParam()).program;
        std::string pid;
        ASSERT_TRUE(eventually([&] { return !(pid = tmux.program_pid(program)).empty(); }));
        shell_output(std::string("kill -") + ending.what + " " + pid);
    }
    expect_given_back(tmux, ending.status, ending.message);
    expect_recorded(record, ending.ended);
}

std::string case_name(const ::testing::TestParamInfo<Case> &i) {
    const auto &[build, display, ending] = i.param;
    return std::string(build.name) + display.name + ending.name;
}

INSTANTIATE_TEST_SUITE_P(Endings, GiveBack,
                         ::testing::Combine(::testing::ValuesIn(BUILDS),
                                            ::testing::ValuesIn(DISPLAYS),
                                            ::testing::ValuesIn(ENDINGS)),
                         case_name);

// Run from a terminal with a display: the picture goes to a window, and
// closing the window ends the demonstration as ESC does.
class WindowClosed : public ::testing::TestWithParam<Build> {};

TEST_P(WindowClosed, EndsLikeEscAndLeavesTheTerminal) {
    ASSERT_TRUE(have_programs({"Xvfb", "xdotool"}))
        << "Xvfb and xdotool are needed (scripts/setup.sh installs them)";
    Xvfb x;
    ASSERT_TRUE(x.ok()) << "Xvfb did not start on " << x.display();
    Record record(std::string("window-") + GetParam().name);
    TmuxSession tmux;
    tmux.start("cd " + shell_quote(PICTURES) + " && DISPLAY=" + x.display() +
               " TOVRA_SCREEN=auto " + record.env() + shell_quote(GetParam().program));
    std::string pid;
    ASSERT_TRUE(eventually([&] { return !(pid = tmux.program_pid(GetParam().program)).empty(); }));
    std::string id = find_window(x, pid_t(std::stoi(pid)), PATIENCE_S);
    ASSERT_FALSE(id.empty()) << tmux.plain();
    x.run(shell_quote(WM_CLOSE) + " " + id);
    expect_given_back(tmux, 0, "");
    expect_recorded(record, "el programa terminó");
}

INSTANTIATE_TEST_SUITE_P(Builds, WindowClosed, ::testing::ValuesIn(BUILDS),
                         [](const ::testing::TestParamInfo<Build> &i) { return i.param.name; });

} // namespace
