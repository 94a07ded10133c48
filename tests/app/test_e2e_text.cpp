// The text display end to end, in a tmux pane: what a student sees and types.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "shell_quote.h"
#include "tmux_session.h"

namespace {

struct Place {
    int col, row;
};
const Place LABELS[5] = {{33, 4}, {53, 10}, {43, 19}, {23, 19}, {13, 10}};

struct Look {
    const char *text;
    int bg; // PC colour; every label is black on it
};
const Look STATES[3] = {{"Pensando.  ", 7}, {"Hambriento.", 2}, {"Comiendo.  ", 4}};

// Which state philosopher i's label shows, or -1 when it is not a label in its colours.
int label_state(const Screen &s, int i) {
    const Place &p = LABELS[i];
    for (int st = 0; st < 3; st++) {
        if (cells_text(s, p.row, p.col, 11) != STATES[st].text) continue;
        const Cell &c = s[p.row][p.col];
        return c.fg == ansi_of_pc(0) && c.bg == ansi_of_pc(STATES[st].bg) ? st : -1;
    }
    return -1;
}

std::string labels(const Screen &s) {
    std::string out;
    for (int i = 0; i < 5; i++) out += char('0' + label_state(s, i));
    return out;
}

// The column at which the banner's second segment starts on row 24, or -1.
int banner_column(const Screen &s) {
    for (int col = 0; col + 14 <= 80; col++)
        if (cells_text(s, 24, col, 14) == "Solucion de la") return col;
    return -1;
}

class TextDisplay : public ::testing::Test {
  protected:
    TmuxSession tmux;
    Screen screen() { return parse_capture(tmux.capture()); }
    void start() {
        std::string shots = SHOTS;
        shell_output("mkdir -p " + shell_quote(shots));
        tmux.start("cd " + tmux.dir() + " && TOVRA_SCREEN=auto TOVRA_CAPTURE_DIR=" + tmux.dir() +
                   " " + shell_quote(PROG) + " -t");
        // Each caption comes when its task first runs, a tick or two after the labels.
        ASSERT_TRUE(eventually([&] {
            Screen s = screen();
            return labels(s).find('/') == std::string::npos &&
                   cells_text(s, LABELS[4].row - 1, LABELS[4].col, 10) == "filosofo 5";
        })) << tmux.plain();
    }
};

TEST_F(TextDisplay, CaptionsLabelsAndBannerAsTheStudentSeesThem) {
    start();
    Screen s = screen();
    for (int i = 0; i < 5; i++) {
        SCOPED_TRACE(i);
        const Place &p = LABELS[i];
        EXPECT_EQ(cells_text(s, p.row - 1, p.col, 10), "filosofo " + std::to_string(i + 1));
        EXPECT_EQ(s[p.row - 1][p.col].fg, ansi_of_pc(7));
        EXPECT_EQ(s[p.row - 1][p.col].bg, ansi_of_pc(0));
        EXPECT_GE(label_state(s, i), 0);
    }
    // The labels change as the philosophers think, get hungry and eat.
    std::string first = labels(s);
    EXPECT_TRUE(eventually([&] { return labels(screen()) != first; })) << first;

    // The banner moves left along row 24 in the build's colours.
    int col = -1;
    ASSERT_TRUE(eventually([&] { return (col = banner_column(screen())) > 0; })) << tmux.plain();
    int later = col;
    EXPECT_TRUE(eventually([&] { return (later = banner_column(screen())) >= 0 && later < col; }));
    Screen b = screen();
    int at = banner_column(b);
    ASSERT_GE(at, 0);
    EXPECT_EQ(b[24][at].fg, ansi_of_pc(MAILBOX ? 0xF : 0xC));
    EXPECT_EQ(b[24][at].bg, ansi_of_pc(MAILBOX ? 7 : 0));

    // F12 is the virtual PC's camera: the picture is kept for the README,
    // taken once someone is hungry and someone eats.
    eventually([&] {
        std::string l = labels(screen());
        return l.find('1') != std::string::npos && l.find('2') != std::string::npos;
    });
    tmux.keys("F12");
    std::string shot = tmux.dir() + "/capture-0001.png";
    EXPECT_TRUE(eventually([&] { return !file_text(shot).empty(); })) << "no capture";
    shell_output(
        "cp " + shell_quote(shot) + " " +
        shell_quote(std::string(SHOTS) + "/text-" + (MAILBOX ? "buzones" : "semaforos") + ".png"));

    tmux.keys("Escape");
    ASSERT_TRUE(tmux.ended()) << tmux.plain();
    EXPECT_EQ(tmux.exit_status(), 0);
    EXPECT_EQ(tmux.stty_before(), tmux.stty_after());
    EXPECT_EQ(tmux.pane("#{cursor_flag}"), "1") << "cursor visible again";
    EXPECT_EQ(tmux.pane("#{alternate_on}"), "0") << "back on the normal screen";
}

// At 80 x 25 there is no note row: the banner's row tells that the virtual
// PC's keys exist, on cells the banner has not reached, until it first comes
// to them; a capture's line stands there for a while; the page is never
// changed (F12's picture has the banner's row of the page itself).
TEST_F(TextDisplay, At80x25TheBannerRowTellsOfTheKeysAndTheCapture) {
    const std::string intro = "PC virtual: F5-F8 reloj, F4/F12 captura, panel desde 116 x 25.";
    tmux.start("cd '" + tmux.dir() + "' && TOVRA_PAUSE=1 TOVRA_CAPTURE_DIR='" + tmux.dir() + "' '" +
                   PROG + "' -t",
               80, 25);
    auto row = [&] { return cells_text(screen(), 24, 0, 80); };
    ASSERT_TRUE(eventually([&] { return row().rfind(intro, 0) == 0; })) << tmux.plain();
    tmux.keys("F12");
    ASSERT_TRUE(eventually([&] { return row().rfind("Captura guardada en ", 0) == 0; }))
        << tmux.plain();
    EXPECT_TRUE(eventually([&] { return row().rfind(intro, 0) == 0; })) << "the line stays";
    // Running, the banner comes in from the right and the line gives way to it.
    tmux.keys("F5");
    ASSERT_TRUE(eventually([&] { return banner_column(screen()) >= 0; })) << tmux.plain();
    ASSERT_TRUE(eventually([&] { return row().find("PC virtual") == std::string::npos; }, 60))
        << tmux.plain();
    EXPECT_TRUE(eventually([&] { return banner_column(screen()) == 0; }, 60)) << tmux.plain();
    tmux.keys("Escape");
    ASSERT_TRUE(tmux.ended()) << tmux.plain();
    EXPECT_EQ(tmux.exit_status(), 0);
}

} // namespace
