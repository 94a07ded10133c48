// The headless front end: standard output no terminal, keys from standard input.
#include <gtest/gtest.h>

#include "shell_quote.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Result {
    std::string out;
    int status;
};

Result run(const std::string &cmd) {
    Result r;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return {"", -1};
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// The demo with the given setting; its keys from a shell snippet's output.
// In the snippet, `gone` waits until the demo has ended (a minute at most),
// for a pause that lasts however long a loaded host needs.
// `env` holds more settings, `args` the demo's.
Result demo(const char *setting, const std::string &keys, const std::string &args = "",
            const std::string &env = "") {
    return run("m=$(mktemp -u); gone() { i=0; while [ ! -e $m ] && [ $i -lt 600 ]; do sleep 0.1; "
               "i=$((i+1)); done; }; (" +
               keys + ") | { env TOVRA_SCREEN=" + setting + " " + env + " timeout 60 " +
               shell_quote(TEXTDEMO) + " " + args + " 2>&1; touch $m; }; rm -f $m");
}

struct TempDir {
    std::string path;
    TempDir() {
        char t[] = "/tmp/tovra_keys_XXXXXX";
        if (mkdtemp(t)) path = t;
    }
    ~TempDir() { run("rm -rf " + shell_quote(path)); }
};

TEST(Headless, KeysFromStandardInputAsTerminalSequences) {
    struct {
        const char *name, *keys, *bytes;
        bool capture; // F12 among the keys: a capture, and the line that says where
    } cases[] = {
        {"ESC at end of input", "printf 'a'; printf '\\033'", "61 1B ", false},
        {"cursor and function keys, ESC after a pause",
         "printf '\\033[A\\033OP\\033[24~ '; sleep 0.5; printf '\\033'; sleep 0.5", "E0 00 20 1B ",
         true},
        {"a lone ESC followed by a pause ends it before what follows",
         "printf '\\033'; gone; printf 'b'", "1B ", false},
    };
    for (auto &c : cases) {
        TempDir dir;
        Result r = demo("headless", c.keys, "", "TOVRA_CAPTURE_DIR=" + dir.path);
        std::string said =
            c.capture ? "TOVRA: captura guardada en " + dir.path + "/capture-0001.png\n" : "";
        EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_EQ(r.out, said + c.bytes + "\n") << c.name;
    }
}

// F4 to F9 and F12 work the virtual PC: the ring and the BIOS buffer end as
// they do without them, and the two captures are written.
TEST(Headless, HostKeysNeverReachTheSystem) {
    char dir[] = "/tmp/tovra-hostkeys-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string host = "\\033OS\\033[15~\\033[17~\\033[18~\\033[19~\\033[20~\\033[24~";
    Result without = demo("headless", "printf 'ab\\033[A\\033'", "-b");
    Result with = demo("headless", "printf 'a" + host + "b\\033[A" + host + "\\033'", "-b",
                       "TOVRA_CAPTURE_DIR=" + std::string(dir));
    EXPECT_EQ(without.status, 0);
    EXPECT_EQ(with.status, 0);
    EXPECT_EQ(without.out.substr(0, 12), "61 62 E0 1B ") << without.out;
    // Each capture says where it went, on standard error here.
    std::string keys;
    for (size_t at = 0; at < with.out.size();) {
        size_t end = std::min(with.out.find('\n', at), with.out.size() - 1) + 1;
        std::string line = with.out.substr(at, end - at);
        if (line.rfind("TOVRA: captura guardada en " + std::string(dir) + "/capture-", 0) != 0)
            keys += line;
        at = end;
    }
    EXPECT_EQ(keys, without.out) << "a host key reached the system: " << with.out;
    for (const char *name :
         {"capture-0001.png", "capture-0002.png", "capture-0003.png", "capture-0004.png"}) {
        std::string path = std::string(dir) + "/" + name;
        EXPECT_EQ(access(path.c_str(), R_OK), 0) << path;
        unlink(path.c_str());
    }
    rmdir(dir);
}

TEST(Headless, EverySettingFallsBackToItWithoutATerminal) {
    for (const char *s : {"auto", "terminal", "window", "headless"}) {
        Result r = demo(s, "printf 'x\\033'");
        EXPECT_EQ(r.status, 0) << s;
        EXPECT_EQ(r.out, "78 1B \n") << s;
    }
}

TEST(Headless, UnknownSettingIsNamedAndAutoUsed) {
    Result r = demo("ventana", "printf '\\033'");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(
        r.out.find(
            "TOVRA: TOVRA_SCREEN=ventana no vale (auto, terminal, window, headless); se usa auto."),
        std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("1B \n"), std::string::npos) << r.out;
}

} // namespace
