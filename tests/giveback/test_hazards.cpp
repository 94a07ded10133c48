// What a careless user and a faulty host do to the running program, in tmux:
// a stop and `fg`, a terminal without a usable description, a display that
// answers nobody, a terminal enlarged, a display busy when the end comes,
// memory limited, a pasted burst of keys, captures that fail. Each time the
// terminal ends as it was and whatever went wrong is said in one line.
#include "tmux_session.h"

#include <gtest/gtest.h>

#include "shell_quote.h"
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

constexpr int PATIENCE_S = 60; // for what a loaded host may delay; only a failure waits it

struct Build {
    const char *name, *program;
};
const Build BUILDS[] = {{"buzones", BUZONES}, {"semaforos", SEMAFOROS}};

struct Display {
    const char *name, *option;
    const char *shows, *or_shows; // on the screen once the display is up
};
const Display TEXT = {"Text", "-t", "filosofo 1", nullptr};
// The note's own words where the panel has room; its short form beside the
// panel's hint where it has not.
const Display PICTURE = {"Picture", "", "la escena se dibuja en el terminal.", "  Panel: amplíe "};
const Display DISPLAYS[] = {TEXT, PICTURE};

int setting(const char *name, int fallback) {
    const char *v = getenv(name);
    int n = v ? atoi(v) : 0;
    return n > 0 ? n : fallback;
}

// The program in the pictures' folder, run by the pane's wrapper, with
// variables removed and set (env takes its -u options first).
std::string demo(const Build &b, const Display &d, const std::string &sets,
                 const std::string &unsets = "") {
    return "ulimit -c 0; cd " + shell_quote(PICTURES) + " && env " + unsets + " TOVRA_SPEED=4 " +
           sets + " " + shell_quote(b.program) + " " + d.option;
}

bool shows_up(TmuxSession &tmux, const Display &d) {
    return tmux.shows(d.shows) || (d.or_shows && tmux.shows(d.or_shows));
}

bool up(TmuxSession &tmux, const Display &d) {
    return eventually([&] { return shows_up(tmux, d); }, PATIENCE_S);
}

std::vector<std::string> lines_with(const std::string &shown, const std::string &part) {
    std::vector<std::string> v;
    std::istringstream in(shown);
    for (std::string line; std::getline(in, line);)
        if (line.find(part) != std::string::npos) {
            line.erase(line.find_last_not_of(' ') + 1);
            v.push_back(line);
        }
    return v;
}

// Nothing of the display on the normal screen: no caption, none of the
// block symbols (U+2580-U+25BF) the picture is drawn with.
bool display_left_behind(const std::string &shown) {
    return shown.find("filosofo") != std::string::npos ||
           shown.find("\xe2\x96") != std::string::npos;
}

// `stty -a` without the size, which a test that resizes the pane changes.
std::string modes_of(const std::string &stty) {
    size_t rows = stty.find(" rows "), line = stty.find(" line = ");
    return rows == std::string::npos || line < rows ? stty
                                                    : stty.substr(0, rows) + stty.substr(line);
}

void expect_terminal_back(TmuxSession &tmux, int status) {
    ASSERT_TRUE(tmux.ended(PATIENCE_S)) << tmux.plain();
    EXPECT_EQ(tmux.exit_status(), status) << tmux.plain();
    EXPECT_FALSE(tmux.stty_before().empty());
    EXPECT_EQ(modes_of(tmux.stty_after()), modes_of(tmux.stty_before()));
    EXPECT_EQ(tmux.pane("#{cursor_flag}"), "1") << "cursor hidden";
    EXPECT_EQ(tmux.pane("#{alternate_on}"), "0") << "still on the alternate screen";
    EXPECT_FALSE(display_left_behind(tmux.plain())) << tmux.plain();
}

// ---- A stop and `fg` in an interactive bash: the keys are read as keys
// again (ESC ends the run instead of echoing ^[) and the screen is drawn
// anew, without the shell's "Stopped" line; the shell's modes after the run
// are the modes it had before.
struct Stop {
    const char *name;
    int sig;
};
const Stop STOPS[] = {{"Stop", SIGSTOP}, {"Tstp", SIGTSTP}};

class StopAndFg : public ::testing::TestWithParam<std::tuple<Display, Stop>> {};

TEST_P(StopAndFg, KeysAreKeysAndTheScreenIsRedrawn) {
    const auto &[display, stop] = GetParam();
    const Build &build = BUILDS[1];
    TmuxSession tmux;
    tmux.start("env PS1='$ ' bash --norc --noprofile -i");
    std::string modes = tmux.dir() + "/modes";
    // One command a prompt: bash goes on with the rest of a list whose
    // command stops.
    auto command = [&](const std::string &c) { tmux.keys(shell_quote(c) + " Enter"); };
    ASSERT_TRUE(eventually([&] { return tmux.shows("$"); }, PATIENCE_S)) << tmux.plain();
    command("stty -a > " + modes + "_before");
    command(demo(build, display, "TOVRA_SCREEN=terminal"));
    ASSERT_TRUE(up(tmux, display)) << tmux.plain();
    std::string pid;
    ASSERT_TRUE(eventually([&] { return !(pid = tmux.program_pid(build.program)).empty(); }));
    kill(pid_t(std::stoi(pid)), stop.sig);
    ASSERT_TRUE(eventually([&] { return tmux.shows("Stopped"); }, PATIENCE_S)) << tmux.plain();
    if (stop.sig == SIGTSTP) {
        EXPECT_EQ(tmux.pane("#{alternate_on}"), "0") << "not given back";
    }
    command("fg");
    ASSERT_TRUE(
        eventually([&] { return shows_up(tmux, display) && !tmux.shows("Stopped"); }, PATIENCE_S))
        << "not drawn anew:\n"
        << tmux.plain();
    tmux.keys("Escape");
    ASSERT_TRUE(eventually([&] { return access(("/proc/" + pid).c_str(), F_OK) != 0; }, PATIENCE_S))
        << "ESC was not read as a key:\n"
        << tmux.plain();
    EXPECT_EQ(tmux.pane("#{alternate_on}"), "0");
    EXPECT_EQ(tmux.pane("#{cursor_flag}"), "1");
    command("stty -a > " + modes + "_after");
    ASSERT_TRUE(eventually([&] { return !file_text(modes + "_after").empty(); }, PATIENCE_S));
    EXPECT_EQ(file_text(modes + "_after"), file_text(modes + "_before"));
}

INSTANTIATE_TEST_SUITE_P(Displays, StopAndFg,
                         ::testing::Combine(::testing::ValuesIn(DISPLAYS),
                                            ::testing::ValuesIn(STOPS)),
                         [](const auto &i) {
                             return std::string(std::get<0>(i.param).name) +
                                    std::get<1>(i.param).name;
                         });

// ---- TERM unset or unknown: drawn with a plain ANSI description; TERM=dumb
// cannot place its cursor: one line says why nothing is drawn, and nothing
// else is written. ESC ends the run either way.
struct Term {
    const char *name, *env;
    bool draws;
};
const Term TERMS[] = {{"Unset", "-u TERM", true},
                      {"Unknown", "TERM=nosuchterminal", true},
                      {"Dumb", "TERM=dumb", false}};

class Terms : public ::testing::TestWithParam<std::tuple<Display, Term>> {};

TEST_P(Terms, DrawnPlainlyOrOneLineThatSaysWhy) {
    const auto &[display, term] = GetParam();
    TmuxSession tmux;
    bool unset = term.env[0] == '-';
    tmux.start(demo(BUILDS[0], display,
                    std::string("TOVRA_SCREEN=terminal ") + (unset ? "" : term.env),
                    unset ? term.env : ""));
    const char *why = "TOVRA: TERM=dumb no sabe colocar el cursor: no se dibuja nada; ESC termina.";
    ASSERT_TRUE(eventually([&] { return term.draws ? shows_up(tmux, display) : tmux.shows(why); },
                           PATIENCE_S))
        << tmux.plain();
    tmux.keys("Escape");
    expect_terminal_back(tmux, 0);
    if (!term.draws) {
        std::string shown = tmux.plain();
        shown.erase(shown.find_last_not_of("\n ") + 1);
        EXPECT_EQ(shown, std::string(why) + "\nFIN") << "more than the line was written";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Displays, Terms, ::testing::Combine(::testing::ValuesIn(DISPLAYS), ::testing::ValuesIn(TERMS)),
    [](const auto &i) {
        return std::string(std::get<0>(i.param).name) + std::get<1>(i.param).name;
    });

// ---- No window where nobody would see it: a DISPLAY that no server answers
// (SDL would fall back to its offscreen driver) and the offscreen driver
// asked for: the picture goes to the terminal with its note, and ESC ends it.
std::string unanswered_display() {
    for (int n = 59; n < 200; n++) {
        std::string d = std::to_string(n);
        if (access(("/tmp/.X11-unix/X" + d).c_str(), F_OK) != 0 &&
            access(("/tmp/.X" + d + "-lock").c_str(), F_OK) != 0)
            return ":" + d;
    }
    return ":199";
}

TEST(NoWindowNobodySees, ThePictureGoesToTheTerminalWithItsNote) {
    std::string nowhere = unanswered_display();
    struct {
        const char *sets, *unsets;
    } cases[] = {
        {"TOVRA_SCREEN=auto DISPLAY=", "-u WAYLAND_DISPLAY"},
        {"TOVRA_SCREEN=window", "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER"},
        {"TOVRA_SCREEN=auto SDL_VIDEODRIVER=offscreen DISPLAY=", "-u WAYLAND_DISPLAY"},
        {"TOVRA_SCREEN=window SDL_VIDEODRIVER=dummy DISPLAY=", "-u WAYLAND_DISPLAY"},
    };
    for (auto &c : cases) {
        std::string sets = c.sets;
        if (sets.back() == '=') sets += nowhere;
        SCOPED_TRACE(sets + " " + c.unsets);
        TmuxSession tmux;
        tmux.start(demo(BUILDS[1], PICTURE, sets, c.unsets));
        ASSERT_TRUE(eventually(
            [&] { return tmux.shows("No se pudo abrir la ventana.  Panel: amplíe"); }, PATIENCE_S))
            << tmux.plain();
        tmux.keys("Escape");
        expect_terminal_back(tmux, 0);
    }
}

// ---- A terminal enlarged while the program runs: nothing of the display
// stays on the normal screen after ESC (tmux 3.3a copied rows of it there).
class Enlarged : public ::testing::TestWithParam<Display> {};

TEST_P(Enlarged, NothingOfTheDisplayLeftBehind) {
    const Display &display = GetParam();
    TmuxSession tmux;
    tmux.start(demo(BUILDS[0], display, "TOVRA_SCREEN=terminal"), 90, 27);
    ASSERT_TRUE(up(tmux, display)) << tmux.plain();
    tmux.resize(120, 40);
    // Drawn at the new size: the captions stay where they were; the picture
    // fills more rows.
    ASSERT_TRUE(eventually(
        [&] {
            // Beside the panel the picture's note has no hint: its own words.
            bool shown = shows_up(tmux, display);
            return tmux.pane("#{window_height}") == "40" && shown &&
                   (display.option[0] || lines_with(tmux.plain(), "\xe2\x96").size() > 27);
        },
        PATIENCE_S))
        << tmux.plain();
    tmux.keys("Escape");
    expect_terminal_back(tmux, 0);
}

INSTANTIATE_TEST_SUITE_P(Displays, Enlarged, ::testing::ValuesIn(DISPLAYS),
                         [](const auto &i) { return std::string(i.param.name); });

// ---- A storm of resizes, quicker than the program looks, some of them
// gone before it could see them: the screen ends as the program draws it
// afresh at the final size (after SIGCONT it draws everything anew), with
// the panel, whether the clock ran through the storm or stood.
class ResizeStorm : public ::testing::TestWithParam<Display> {};

// The terminal has its final size (tmux passes a pane's sizes on to its
// terminal a while after the pane took them), and the program has read
// every resize (the signal it reads them as is no longer pending).
bool resizes_taken(TmuxSession &tmux, const std::string &pid) {
    std::string size = shell_output("stty -F " + shell_quote(tmux.pane("#{pane_tty}")) + " size");
    std::string pending = shell_output("grep ShdPnd /proc/" + pid + "/status | cut -f2");
    return size == "30 120\n" && !pending.empty() &&
           !((std::stoull(pending, nullptr, 16) >> (SIGWINCH - 1)) & 1);
}

// The same capture at three looks in a row, each after the condition held:
// nothing is being drawn.
bool settled(TmuxSession &tmux, const std::function<bool()> &ready, std::string &shown) {
    std::string last;
    int same = 0;
    return eventually(
        [&] {
            std::string now = ready() ? tmux.capture() : "";
            same = !now.empty() && now == last ? same + 1 : 0;
            last = now;
            shown = now;
            return same >= 2;
        },
        PATIENCE_S);
}

TEST_P(ResizeStorm, EndsWithTheScreenAFreshRedrawWouldDraw) {
    const Display &display = GetParam();
    std::mt19937 random{std::random_device{}()};
    for (bool paused : {true, false}) {
        const Build &build = BUILDS[paused];
        unsigned seed = random();
        SCOPED_TRACE(std::string(build.name) + (paused ? " paused" : " running") + " seed " +
                     std::to_string(seed));
        std::mt19937 sizes_from{seed};
        TmuxSession tmux;
        tmux.start(demo(build, display,
                        std::string("TOVRA_SCREEN=terminal TOVRA_PAUSE=") + (paused ? "1" : "0")),
                   120, 30);
        ASSERT_TRUE(up(tmux, display)) << tmux.plain();
        std::string pid;
        ASSERT_TRUE(eventually([&] { return !(pid = tmux.program_pid(build.program)).empty(); }));
        // Paused, at the program's quiet pace, when it looks least often;
        // running, once the panel shows.
        std::string before;
        if (paused)
            ASSERT_TRUE(settled(
                tmux, [&] { return tmux.shows("en pausa"); }, before));
        else
            ASSERT_TRUE(eventually([&] { return tmux.shows("ticks"); }, PATIENCE_S));
        // In ten bursts of ten.
        for (int burst = 0; burst < 10; burst++) {
            std::vector<std::pair<int, int>> sizes;
            for (int i = 0; i < 10; i++)
                sizes.emplace_back(60 + int(sizes_from() % 141), 20 + int(sizes_from() % 41));
            if (burst == 9) sizes.emplace_back(120, 30); // the panel beside the page again
            tmux.resizes(sizes);
        }
        // Running through the storm, then still, so that the panel's figures
        // stay as they are while the screen is compared; then the quick
        // round trip.
        if (!paused) tmux.keys("F5");
        std::string still;
        ASSERT_TRUE(settled(
            tmux, [&] { return tmux.shows("en pausa"); }, still));
        tmux.resizes({{60, 20}, {120, 30}});
        std::string after, redrawn;
        ASSERT_TRUE(settled(
            tmux, [&] { return resizes_taken(tmux, pid) && tmux.shows("en pausa"); }, after))
            << tmux.plain();
        // Something the program did not draw, so that its fresh redraw shows.
        std::ofstream(tmux.pane("#{pane_tty}")) << "\x1b[3;3HAJENO\x1b[28;90HAJENO";
        ASSERT_TRUE(eventually([&] { return tmux.shows("AJENO"); }, PATIENCE_S));
        kill(pid_t(std::stoi(pid)), SIGCONT);
        ASSERT_TRUE(settled(
            tmux, [&] { return !tmux.shows("AJENO"); }, redrawn))
            << tmux.plain();
        EXPECT_EQ(after, redrawn);
        tmux.keys("Escape");
        expect_terminal_back(tmux, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Displays, ResizeStorm, ::testing::ValuesIn(DISPLAYS),
                         [](const auto &i) { return std::string(i.param.name); });

// ---- TOVRA_PANEL with a value it does not know: warned of, and the panel
// shown, as the warning says ("se usa 1"); "0" alone hides it.
TEST(PanelSetting, AnUnknownValueShowsThePanel) {
    const std::string values[] = {"SIXEL", "2", "yes", "-1", "'1 '", std::string(3000, '1'), "0"};
    for (const std::string &v : values) {
        SCOPED_TRACE(v.substr(0, 12));
        TmuxSession tmux;
        tmux.start(demo(BUILDS[0], TEXT, "TOVRA_SCREEN=terminal TOVRA_PAUSE=1 TOVRA_PANEL=" + v),
                   120, 30);
        // Paused at its start, the page has its states but not yet its names.
        ASSERT_TRUE(eventually([&] { return tmux.shows("Pensando."); }, PATIENCE_S))
            << tmux.plain();
        // Paused, the panel says so once drawn; hidden, F9 brings it.
        if (v == "0") {
            EXPECT_FALSE(tmux.shows("en pausa"));
            tmux.keys("F9");
        }
        EXPECT_TRUE(eventually([&] { return tmux.shows("en pausa"); }, PATIENCE_S)) << tmux.plain();
        tmux.keys("Escape");
        expect_terminal_back(tmux, 0);
    }
}

// ---- A disk that fills while the text display runs: the note line says the
// trace was cut while the run goes on, and the line is said again once the
// terminal is the user's. The disk is a small memory file system in a mount
// namespace of the run's own.
TEST(FullDisk, SaidOnTheNoteLineAndAgainAfterTheRun) {
    if (shell_output("unshare -rm true 2>&1 && echo yes") != "yes\n")
        GTEST_SKIP() << "no mount namespace here (unshare -rm)";
    TmuxSession tmux;
    std::string disk = tmux.dir() + "/disco";
    ASSERT_EQ(mkdir(disk.c_str(), 0755), 0);
    tmux.start(
        "ulimit -c 0; unshare -rm sh -c 'mount -t tmpfs -o size=64k tmpfs \"$0\" && cd \"$2\" "
        "&& exec env TOVRA_SCREEN=terminal TOVRA_SPEED=200 TOVRA_TRACE=\"$0/t.json\" "
        "\"$1\" -t' " +
            shell_quote(disk) + " " + shell_quote(BUILDS[1].program) + " " + shell_quote(PICTURES),
        120, 30);
    const std::string cut = "TOVRA: el registro (TOVRA_TRACE=" + disk +
                            "/t.json) se ha cortado tras su último suceso entero: no queda "
                            "espacio en el disco.";
    // On the note line, as much of it as the row holds.
    ASSERT_TRUE(eventually([&] { return tmux.shows(cut.substr(0, 100)); }, PATIENCE_S))
        << tmux.plain();
    EXPECT_TRUE(tmux.shows("filosofo 1")) << tmux.plain();
    tmux.keys("Escape");
    expect_terminal_back(tmux, 0);
    EXPECT_EQ(lines_with(tmux.joined(), "TOVRA:"), std::vector<std::string>{cut}) << tmux.joined();
}

// ---- The end comes while the picture is being drawn into a large pane, as
// fast as the terminal takes it: the give-back waits for the frame under
// way, and the line starts on a line of its own, with no frame after it.
// TOVRA_BUSY_RUNS runs (default 5); docs/reliability.md records the full count.
TEST(BusyDisplay, GivenBackCleanWhileAFrameIsWritten) {
    std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> after(0, 500);
    int runs = setting("TOVRA_BUSY_RUNS", 5);
    for (int i = 0; i < runs; i++) {
        const Build &build = BUILDS[i % 2];
        int delay = after(random);
        SCOPED_TRACE(std::string(build.name) + " +" + std::to_string(delay) + " ms");
        TmuxSession tmux;
        tmux.start(demo(build, PICTURE, "TOVRA_SCREEN=terminal TOVRA_SPEED=40"), 240, 70);
        ASSERT_TRUE(up(tmux, PICTURE)) << tmux.plain();
        std::string pid;
        ASSERT_TRUE(eventually([&] { return !(pid = tmux.program_pid(build.program)).empty(); }));
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        kill(pid_t(std::stoi(pid)), SIGTERM);
        expect_terminal_back(tmux, 128 + SIGTERM);
        EXPECT_EQ(lines_with(tmux.joined(), "TOVRA:"),
                  std::vector<std::string>{"TOVRA: interrumpido (SIGTERM)."})
            << tmux.plain();
    }
}

// ---- Memory limited: whatever the limit, the terminal ends as it was, and
// an end that is not ESC's says why in the program's own line: the terminal's
// screens load no window libraries, so the loader maps what they need well
// below any limit that leaves room for the run, and with room the display
// comes up. The sanitizers reserve their shadow memory far beyond any such
// limit.
TEST(MemoryLimited, TerminalAsItWasAndALineWhyItEnded) {
#if TOVRA_SANITIZED
    GTEST_SKIP() << "the sanitizers' shadow memory does not fit under a memory limit";
#endif
    const int ROOM_MIB = 48; // what either display needs, with some to spare
    for (const Display &display : DISPLAYS)
        for (int mib = 12; mib <= ROOM_MIB; mib += 6) {
            SCOPED_TRACE(std::string(display.name) + " " + std::to_string(mib) + " MiB");
            TmuxSession tmux;
            tmux.start("ulimit -v " + std::to_string(mib * 1024) + "; " +
                       demo(BUILDS[1], display, "TOVRA_SCREEN=terminal"));
            ASSERT_TRUE(eventually([&] { return tmux.shows("FIN") || shows_up(tmux, display); },
                                   PATIENCE_S))
                << tmux.plain();
            if (mib == ROOM_MIB) {
                EXPECT_TRUE(shows_up(tmux, display)) << tmux.plain();
            }
            if (!tmux.shows("FIN")) tmux.keys("Escape");
            ASSERT_TRUE(tmux.ended(PATIENCE_S)) << tmux.plain();
            EXPECT_EQ(tmux.stty_after(), tmux.stty_before());
            EXPECT_EQ(tmux.pane("#{cursor_flag}"), "1");
            EXPECT_EQ(tmux.pane("#{alternate_on}"), "0");
            EXPECT_FALSE(tmux.shows("error while loading shared libraries")) << tmux.plain();
            if (tmux.exit_status() != 0) {
                EXPECT_TRUE(tmux.shows("TOVRA:")) << tmux.plain();
            }
        }
}

// ---- The terminal's screens run without the window's libraries: the window
// is a module loaded only when a window opens.
TEST(TerminalScreens, LoadNoWindowLibraries) {
    for (const Display &display : DISPLAYS) {
        SCOPED_TRACE(display.name);
        TmuxSession tmux;
        tmux.start(demo(BUILDS[0], display, "TOVRA_SCREEN=terminal"));
        ASSERT_TRUE(up(tmux, display)) << tmux.plain();
        std::string pid;
        ASSERT_TRUE(
            eventually([&] { return !(pid = tmux.program_pid(BUILDS[0].program)).empty(); }));
        std::ifstream maps("/proc/" + pid + "/maps");
        std::stringstream mapped;
        mapped << maps.rdbuf();
        ASSERT_NE(mapped.str().find("libncursesw"), std::string::npos) << "not the program's maps";
        EXPECT_EQ(mapped.str().find("libSDL2"), std::string::npos);
        EXPECT_EQ(mapped.str().find("tovra_window"), std::string::npos);
        EXPECT_EQ(mapped.str().find("libX11"), std::string::npos);
        tmux.keys("Escape");
        expect_terminal_back(tmux, 0);
    }
}

// ---- A paste larger than the machine takes, then ESC: the run ends.
class Pasted : public ::testing::TestWithParam<Display> {};

TEST_P(Pasted, EscAfterAPasteEndsTheRun) {
    const Display &display = GetParam();
    for (int n : {31, 32, 100, 100 * 1024}) {
        SCOPED_TRACE(std::to_string(n) + " keys");
        TmuxSession tmux;
        tmux.start(demo(BUILDS[0], display, "TOVRA_SCREEN=terminal"));
        ASSERT_TRUE(up(tmux, display)) << tmux.plain();
        std::string paste = tmux.dir() + "/paste";
        std::ofstream(paste) << std::string(size_t(n), 'a');
        tmux.paste(paste);
        tmux.keys("Escape");
        expect_terminal_back(tmux, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Displays, Pasted, ::testing::ValuesIn(DISPLAYS),
                         [](const auto &i) { return std::string(i.param.name); });

// ---- F12 in the terminal: what the capture did is on the screen's note
// line, and a failure is said again after the run, where the user looks.
// A small stack limit for new threads does not reach the screen's thread.
struct Capture {
    const char *name, *limit, *dir;
    bool fails;
};
const Capture CAPTURES[] = {
    {"Saved", "", nullptr, false},
    {"SavedWithASmallStackLimit", "ulimit -S -s 24; ", nullptr, false},
    {"FolderMissing", "", "/nonexistent", true},
};

class CaptureNote : public ::testing::TestWithParam<std::tuple<Display, Capture>> {};

TEST_P(CaptureNote, SaidOnTheNoteLineAndFailuresAfterTheRun) {
    const auto &[display, capture] = GetParam();
    TmuxSession tmux;
    std::string dir = capture.dir ? capture.dir : tmux.dir();
    tmux.start(capture.limit +
               demo(BUILDS[1], display, "TOVRA_SCREEN=terminal TOVRA_CAPTURE_DIR=" + dir));
    ASSERT_TRUE(up(tmux, display)) << tmux.plain();
    tmux.keys("F12");
    std::string line = capture.fails ? "No se pudo guardar la captura: la carpeta no existe (" +
                                           dir + "/capture-0001.png)"
                                     : "Captura guardada en " + dir + "/capture-0001.png";
    ASSERT_TRUE(eventually([&] { return tmux.shows(line); }, PATIENCE_S)) << tmux.plain();
    tmux.keys("Escape");
    expect_terminal_back(tmux, 0);
    EXPECT_EQ(lines_with(tmux.joined(), line).size(), capture.fails ? 1u : 0u) << tmux.plain();
    if (!capture.fails) {
        EXPECT_EQ(access((dir + "/capture-0001.png").c_str(), R_OK), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Displays, CaptureNote,
                         ::testing::Combine(::testing::ValuesIn(DISPLAYS),
                                            ::testing::ValuesIn(CAPTURES)),
                         [](const auto &i) {
                             return std::string(std::get<0>(i.param).name) +
                                    std::get<1>(i.param).name;
                         });

} // namespace
