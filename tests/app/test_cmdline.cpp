// The command line, seen from outside: the programs run as a user runs them.
#include <gtest/gtest.h>

#include "shell_quote.h"
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/wait.h>

namespace {

struct Output {
    std::string out;
    int status;
};

// Runs a program with the given words (shell-quoted by the caller), no
// display and ESC typed, and collects its standard output.
Output run(const char *prog, const std::string &words) {
    std::string cmd =
        "printf '\\033' | TOVRA_SCREEN=headless timeout 30 " + shell_quote(prog) + " " + words;
    FILE *p = popen(cmd.c_str(), "r");
    Output r{"", -1};
    if (!p) return r;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    r.status = pclose(p);
    return r;
}

std::string help(const char *line2) {
    return std::string(
               "\nTOVRA: programa de enseñanza de sistemas operativos con un núcleo propio.\n") +
           line2 +
           "\nutilizando y resolviendo el problema de la cena de los filosofos.\n"
           "USO: TOVRA [-h|-t]\n"
           "DONDE:\n"
           "       -h   Esta pantalla de ayuda.\n"
           "       -t   Muestra el programa en modo texto.\n";
}

const char *const MAILBOX_LINE2 =
    "Muestra el funcionamiento de buzones para el manejo de mutitareas.";
const char *const SEMAPHORE_LINE2 =
    "Muestra el funcionamiento de semaforos para el manejo de mutitareas.";

TEST(Help, EveryHelpWordPrintsTheSevenLinesOfItsBuild) {
    for (const char *word : {"-h", "-H", "'-?'", "/h", "/H", "-help"}) {
        SCOPED_TRACE(word);
        Output m = run(BUZONES, word);
        EXPECT_EQ(m.out, help(MAILBOX_LINE2));
        EXPECT_TRUE(WIFEXITED(m.status));
        Output s = run(SEMAFOROS, word);
        EXPECT_EQ(s.out, help(SEMAPHORE_LINE2));
    }
}

TEST(Help, TheTwoBuildsDifferOnlyInLineTwo) {
    std::string m = run(BUZONES, "-h").out, s = run(SEMAFOROS, "-h").out;
    ASSERT_EQ(m.size() + 2, s.size()); // "semaforos" is two letters longer than "buzones"
    size_t a = m.find("buzones"), b = s.find("semaforos");
    ASSERT_NE(a, std::string::npos);
    EXPECT_EQ(a, b);
    EXPECT_EQ(m.substr(0, a), s.substr(0, b));
    EXPECT_EQ(m.substr(a + 7), s.substr(b + 9));
}

// An 80-column terminal shows every line whole: none is wider than 79, so
// none wraps even where the last column takes the cursor to the next line.
TEST(Help, NoLineWrapsInAnEightyColumnTerminal) {
    for (const char *prog : {BUZONES, SEMAFOROS}) {
        std::string out = run(prog, "-h").out;
        ASSERT_FALSE(out.empty()) << prog;
        size_t start = 0;
        for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
            EXPECT_LE(end - start, 79u) << prog << ": " << out.substr(start, end - start);
        EXPECT_EQ(start, out.size()) << "the help screen ends with a newline";
    }
}

// Words that are not the help option run the demonstration, which prints
// nothing and ends on ESC.
TEST(Help, WordsThatAreNotHelpRunTheDemonstration) {
    for (const char *words :
         {"", "-x", "x", "-", "-h -t", "-x -h", "h", "--", "-t", "/T", "-text"}) {
        SCOPED_TRACE(words);
        for (const char *prog : {BUZONES, SEMAFOROS}) {
            Output r = run(prog, words);
            EXPECT_EQ(r.out, "");
            EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << r.status;
        }
    }
}

// The fork builds: the same seven lines, line 2 saying what each shows, and
// -t, -h and nothing run as the others do.
TEST(Help, TheForkBuildsSayInLineTwoWhatTheyShow) {
    const struct {
        const char *prog, *line2;
    } builds[] = {
        {INGENUO, "Muestra el interbloqueo de semaforos sin orden para el manejo de mutitareas."},
        {ORDENADO, "Muestra el funcionamiento de semaforos en orden para el manejo de mutitareas."},
    };
    for (const auto &b : builds) {
        SCOPED_TRACE(b.prog);
        for (const char *word : {"-h", "'-?'", "/H"}) {
            Output r = run(b.prog, word);
            EXPECT_EQ(r.out, help(b.line2));
            EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << r.status;
        }
        EXPECT_LE(strlen(b.line2), 79u);
        for (const char *words : {"", "-t", "/T"}) {
            Output r = run(b.prog, words);
            EXPECT_EQ(r.out, "") << words;
            EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << r.status;
        }
    }
}

} // namespace
