// What the replay makes of files that are not whole traces of this program:
// each refused in one Spanish line, at once and without a crash; a trace cut
// short by SIGKILL is shown up to its last whole event and says so. Paths
// have blanks, as a user's folders do.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "replay_run.h"
#include "tmux_session.h"

namespace {

std::string one_trace() {
    static std::string trace = [] {
        LiveRecording rec;
        std::string why;
        return record_run(PROG, {"-t"}, {30}, rec, why) ? rec.trace : "";
    }();
    return trace;
}

std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
}

void write_file(const std::string &path, const std::string &text) { std::ofstream(path) << text; }

// The recorded trace with `edit` applied to its lines.
void edited(const std::string &path, const std::function<void(std::vector<std::string> &)> &edit) {
    std::vector<std::string> l = lines_of(read_text(one_trace()));
    edit(l);
    std::ofstream out(path);
    for (const std::string &s : l) out << s << "\n";
}

struct BadFile {
    const char *name;
    std::function<void(const std::string &path)> make;
    const char *says;
};

const BadFile BAD[] = {
    {"NotJson", [](const std::string &p) { write_file(p, "hola, esto no es un registro\n"); },
     "no es un registro de TOVRA (ni siquiera es JSON)"},
    {"OtherJson",
     [](const std::string &p) { write_file(p, "{\"name\": \"paquete\", \"version\": \"1.0\"}\n"); },
     "es JSON, pero no una lista de eventos"},
    {"OtherTrace",
     [](const std::string &p) {
         write_file(
             p, "[\n{\"ph\":\"X\",\"pid\":1,\"tid\":1,\"ts\":0,\"dur\":5,\"name\":\"otro\"}\n]\n");
     },
     "es una traza, pero de otro programa"},
    {"OldTrace",
     [](const std::string &p) {
         edited(p, [](std::vector<std::string> &l) {
             l.erase(std::remove_if(l.begin(), l.end(),
                                    [](const std::string &s) {
                                        return s.find("\"pid\":3,") != std::string::npos;
                                    }),
                     l.end());
         });
     },
     "versión anterior de TOVRA"},
    {"Empty", [](const std::string &p) { write_file(p, ""); }, "está vacío"},
    {"Folder", [](const std::string &p) { mkdir(p.c_str(), 0755); }, "es una carpeta"},
    {"Fifo", [](const std::string &p) { mkfifo(p.c_str(), 0644); }, "no es un fichero normal"},
    {"Huge",
     [](const std::string &p) {
         write_file(p, "[\n");
         ASSERT_EQ(truncate(p.c_str(), 3ll << 30), 0); // sparse: no disk is used
     },
     "más de los 400 MB"},
    {"BrokenLine",
     [](const std::string &p) {
         edited(p, [](std::vector<std::string> &l) {
             l.insert(l.begin() + 20, "{\"ph\":\"i\",\"pid");
         });
     },
     "no es un evento"},
    // A wake of a task that never blocked, before any tick.
    {"Contradicting",
     [](const std::string &p) {
         edited(p, [](std::vector<std::string> &l) {
             auto first = std::find_if(l.begin(), l.end(), [](const std::string &s) {
                 return s.find("\"r\":[1,") != std::string::npos;
             });
             l.insert(first, "{\"ph\":\"i\",\"pid\":3,\"tid\":1,\"ts\":1.000,\"name\":\"registro\","
                             "\"s\":\"t\",\"args\":{\"r\":[3,0,0,0,7,1,0,0]}},");
         });
     },
     "los registros se contradicen"},
};

class Refused : public ::testing::TestWithParam<BadFile> {};

TEST_P(Refused, InOneSpanishLine) {
    ASSERT_FALSE(one_trace().empty()) << "no run was recorded";
    std::string dir = make_temp_dir(), path = dir + "/un registro con blancos.json";
    GetParam().make(path);
    Child replay({REPLAY, path}, {"TOVRA_SCREEN=headless"}, dir, dir + "/out");
    EXPECT_EQ(replay.wait(PATIENCE_S), 1) << read_text(dir + "/out");
    std::vector<std::string> said = lines_of(read_text(dir + "/out"));
    ASSERT_EQ(said.size(), 1u) << read_text(dir + "/out");
    EXPECT_EQ(said[0].rfind("TOVRA: " + path, 0), 0u) << said[0];
    EXPECT_NE(said[0].find(GetParam().says), std::string::npos) << said[0];
}

INSTANTIATE_TEST_SUITE_P(Files, Refused, ::testing::ValuesIn(BAD),
                         [](const auto &info) { return std::string(info.param.name); });

// Killed while it recorded, the program leaves no closing bracket and maybe
// half a line: the replay shows the run to its last whole event, says so at
// the end, and gives the terminal back as it was.
TEST(CutTrace, IsShownToItsLastWholeEventAndSaysSo) {
    std::string dir = make_temp_dir(), trace = dir + "/cortado por kill.json";
    Child live({PROG, "-t"}, {"TOVRA_SCREEN=headless", "TOVRA_TRACE=" + trace}, dir, dir + "/out");
    ASSERT_TRUE(wait_until([&] { return trace_marks(trace).records > 400; }, PATIENCE_S));
    kill(live.id(), SIGKILL);
    live.wait(PATIENCE_S);
    std::string text = read_text(trace);
    ASSERT_EQ(text.find("\n]"), std::string::npos) << "the trace was closed after all";
    // As a kill may cut it: in the middle of a line.
    write_file(trace, text + "{\"ph\":\"i\",\"pid\":3,\"tid\":1,\"ts\":9");
    long whole = 0; // records on lines written to their end
    for (const std::string &l : lines_of(read_text(trace)))
        whole += l.find("\"name\":\"registro\"") != std::string::npos &&
                 (l.back() == '}' || l.rfind("},") == l.size() - 2);

    TmuxSession tmux;
    tmux.start("cd '" + dir + "' && TOVRA_SCREEN=terminal '" + std::string(REPLAY) + "' '" + trace +
                   "'",
               120, 30);
    auto place_row = [&] {
        Screen s = parse_capture(tmux.capture());
        return s.size() > 12 ? trimmed(cells_text(s, 12, 80, 36)) : std::string();
    };
    ASSERT_TRUE(
        wait_until([&] { return place_row().find(" 0/") != std::string::npos; }, PATIENCE_S))
        << tmux.plain();
    tmux.keys("End");
    std::string end =
        "\u25BA " + std::to_string(whole) + "/" + std::to_string(whole) + " 100% cortado aquí";
    EXPECT_TRUE(wait_until([&] { return place_row() == end; }, PATIENCE_S)) << place_row() << "\n"
                                                                            << tmux.plain();
    tmux.keys("Home");
    EXPECT_TRUE(
        wait_until([&] { return place_row().find(" 0/") != std::string::npos; }, PATIENCE_S))
        << tmux.plain();
    tmux.keys("Escape");
    EXPECT_TRUE(tmux.ended()) << tmux.plain();
    EXPECT_EQ(tmux.exit_status(), 0);
    EXPECT_EQ(tmux.stty_after(), tmux.stty_before());
}

} // namespace
