// What the program cannot serve, it refuses or mends with one Spanish line
// and a clear exit, and it never waits for what cannot come: settings out of
// range, a pipe in place of a picture, a folder that is not there, standard
// input closed, a stack or thread the host refuses, captures' folders.
// Nothing is drawn here (standard output is a pipe); keys come from
// standard input.
#include "tmux_session.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Build {
    const char *name, *program, *banner;
};
const Build BUILDS[] = {{"buzones", BUZONES, "bbuzon.pcx"}, {"semaforos", SEMAFOROS, "bsemaf.pcx"}};
const char *const PICTURE_FILES[] = {"mesa.pcx",  "filo1.pcx", "filo2.pcx",
                                     "filo3.pcx", "filo4.pcx", "filo5.pcx"};

struct Result {
    std::string out; // standard output and standard error, in order
    int status;      // exit status, or 128 + the signal that ended it
};

// `command` in sh; the program inside it is given a minute, far more than
// any case here needs, so that a wait that never ends fails instead of hanging.
Result sh(const std::string &command) {
    Result r;
    FILE *p = popen(("exec 2>&1; " + command).c_str(), "r");
    if (!p) return {"", -1};
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

std::string in_quotes(const std::string &s) { return "'" + s + "'"; }

class Folder {
  public:
    Folder() {
        char t[] = "/tmp/tovra_refusals_XXXXXX";
        if (mkdtemp(t)) path_ = t;
    }
    ~Folder() { shell_output("rm -rf " + in_quotes(path_)); }
    const std::string &path() const { return path_; }
    std::string operator/(const std::string &name) const { return path_ + "/" + name; }
    // The build's seven pictures, copied.
    void fill(const Build &b) {
        for (const char *f : PICTURE_FILES) copy(f);
        copy(b.banner);
    }

  private:
    void copy(const char *f) {
        shell_output("cp " + in_quotes(std::string(PICTURES) + "/" + f) + " " + in_quotes(path_));
    }
    std::string path_;
};

const std::string ESC_KEY = "printf '\\033' | ";
const std::string HEADLESS = "env TOVRA_SCREEN=headless ";
const std::string TIMEOUT = "timeout 60 ";

class EachBuild : public ::testing::TestWithParam<Build> {};

// The host serves 1/64 to 4000 times the PC's clock; past that the timer
// would fire every nanosecond, or the period overflow its integer. Every
// refusal gets the same line, and the run goes on at speed 1.
TEST_P(EachBuild, SpeedsAtTheEndsOfTheRangeServedAndPastThemRefused) {
    struct {
        const char *value;
        bool refused;
    } cases[] = {
        {"0.015625", false}, {"4000", false},  {"1", false},     {"2000", false},
        {"0.0156", true},    {"4000.5", true}, {"1e9", true},    {"99999999999", true},
        {"inf", true},       {"1e308", true},  {"1e-300", true}, {"nan", true},
        {"abc", true},       {"-1", true},     {"0", true},      {"4000x", true},
    };
    for (auto &c : cases) {
        Result r = sh(ESC_KEY + HEADLESS + "TOVRA_SPEED=" + c.value + " " + TIMEOUT +
                      GetParam().program + " -t");
        std::string warning =
            std::string("TOVRA: TOVRA_SPEED=") + c.value +
            " no vale: ha de ser un número de 0,015625 (1/64) a 4000; se usa 1.\n";
        EXPECT_EQ(r.status, 0) << c.value << "\n" << r.out;
        EXPECT_EQ(r.out, c.refused ? warning : "") << c.value;
    }
}

// Keys piped in faster than the machine takes them: the oldest may be
// dropped, as a PC keyboard drops keys when its buffer is full, but the ESC
// that follows any burst ends the run.
TEST_P(EachBuild, AnEscAfterAnyBurstOfKeysEndsTheRun) {
    for (int n : {31, 32, 100, 100 * 1024}) {
        Result r = sh("python3 -c \"import sys; sys.stdout.write('a' * " + std::to_string(n) +
                      " + chr(27))\" | " + HEADLESS + TIMEOUT + GetParam().program + " -t");
        EXPECT_EQ(r.status, 0) << n << " keys\n" << r.out;
        EXPECT_EQ(r.out, "") << n << " keys";
    }
}

// A pipe with no writer in place of any picture: not a picture, refused at
// once with the loader's first error, never waited for.
TEST_P(EachBuild, APipeInPlaceOfAnyPictureIsRefusedAtOnce) {
    std::vector<std::string> names(std::begin(PICTURE_FILES), std::end(PICTURE_FILES));
    names.push_back(GetParam().banner);
    for (const std::string &name : names) {
        Folder dir;
        dir.fill(GetParam());
        ASSERT_EQ(unlink((dir / name).c_str()), 0);
        ASSERT_EQ(mkfifo((dir / name).c_str(), 0644), 0);
        Result r = sh("cd " + in_quotes(dir.path()) + " && " + HEADLESS + TIMEOUT +
                      GetParam().program + " < /dev/null");
        EXPECT_EQ(r.status, 1) << name << "\n" << r.out;
        EXPECT_EQ(r.out, "\nError: No se puede abrir el archivo.") << name;
    }
}

// A TOVRA_DISK that cannot be entered is said, and the start folder serves.
TEST_P(EachBuild, AMissingDiskFolderIsSaidAndTheStartFolderServes) {
    for (const char *option : {"-t", ""}) {
        Result r = sh("cd " + in_quotes(PICTURES) + " && " + ESC_KEY + HEADLESS +
                      "TOVRA_DISK=/nonexistent " + TIMEOUT + GetParam().program + " " + option);
        EXPECT_EQ(r.status, 0) << option << "\n" << r.out;
        EXPECT_EQ(r.out, "TOVRA: no se puede entrar en TOVRA_DISK=/nonexistent; se usa la "
                         "carpeta actual.\n")
            << option;
    }
}

// A stack limit below what the start-up needs: raised where the hard limit
// allows, else refused in one line before anything can crash. (Below about
// 20 KiB the dynamic loader itself may crash, before the program's first
// instruction: not a case a program can answer.)
TEST_P(EachBuild, AStackTooSmallIsRaisedOrRefusedInALine) {
    struct {
        const char *limit;
        int status;
        const char *said;
    } cases[] = {
        {"ulimit -s 24", 1,
         "TOVRA: la pila del programa es demasiado pequeña (24 KiB); hace falta al menos 64 "
         "KiB (ulimit -s).\n"},
        {"ulimit -s 48", 1,
         "TOVRA: la pila del programa es demasiado pequeña (48 KiB); hace falta al menos 64 "
         "KiB (ulimit -s).\n"},
        {"ulimit -S -s 24", 0, ""}, // the hard limit allows more: raised
        {"ulimit -s 64", 0, ""},
    };
    for (auto &c : cases) {
        // The limit is set in the last shell before the program: the tools
        // around it would not start under it.
        Result r = sh(ESC_KEY + HEADLESS + TIMEOUT + "sh -c '" + c.limit + " && exec " +
                      GetParam().program + " -t'");
        EXPECT_EQ(r.status, c.status) << c.limit << "\n" << r.out;
        EXPECT_EQ(r.out, c.said) << c.limit;
    }
}

// The screen's thread cannot be made: without it nothing would be drawn
// and no key read, so the program says so and ends. A user may have no
// process to spare; root is not held to the limit, so root runs it as nobody,
// from a copy nobody can reach: the build may lie in a folder only root may
// enter (a clone under mktemp -d).
TEST_P(EachBuild, NoThreadForTheScreenIsSaidAndEnds) {
    ASSERT_FALSE(shell_output("command -v prlimit").empty()) << "prlimit (util-linux) is needed";
    std::string program = GetParam().program, as_user;
    Folder reachable;
    if (geteuid() == 0) {
        as_user = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
        program = reachable / "tovra";
        ASSERT_EQ(chmod(reachable.path().c_str(), 0755), 0);
        shell_output("cp " + in_quotes(GetParam().program) + " " + in_quotes(program));
    }
    Result r = sh(TIMEOUT + as_user + "prlimit --nproc=1 " + program + " -t < /dev/null");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(r.out, "TOVRA: sin hilo para la pantalla (falta memoria o procesos); programa "
                     "detenido.\n");
}

// Standard input closed: descriptor 0 must not become the next file the
// machine opens (its wake-up pipe, read as keys), but stay empty input.
TEST_P(EachBuild, StandardInputClosedStaysEmptyInput) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addclose(&fa, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    std::string prog = GetParam().program;
    char *argv[] = {const_cast<char *>(prog.c_str()), const_cast<char *>("-t"), nullptr};
    std::string screen = "TOVRA_SCREEN=headless";
    char *envp[] = {const_cast<char *>(screen.c_str()), nullptr};
    pid_t pid;
    ASSERT_EQ(posix_spawn(&pid, prog.c_str(), &fa, nullptr, argv, envp), 0);
    posix_spawn_file_actions_destroy(&fa);
    std::string fd0, proc = "/proc/" + std::to_string(pid);
    // Once the machine is up (it catches SIGTERM) and its front end's pipe is
    // open, descriptor 0 is what it stays, and only then is it read: before,
    // the dynamic loader may briefly hold a library open there, or nothing.
    bool up = eventually([&] {
        std::string caught = shell_output("grep SigCgt " + proc + "/status | cut -f2");
        bool term = !caught.empty() && (std::stoull(caught, nullptr, 16) >> (SIGTERM - 1)) & 1;
        return term && shell_output("ls -l " + proc + "/fd | grep -c pipe:") != "0\n";
    });
    char link[PATH_MAX];
    ssize_t n = readlink((proc + "/fd/0").c_str(), link, sizeof link - 1);
    fd0 = n > 0 ? std::string(link, size_t(n)) : "";
    kill(pid, SIGTERM);
    int st = 0;
    waitpid(pid, &st, 0);
    ASSERT_TRUE(up) << "the program never opened its pipe";
    EXPECT_EQ(fd0, "/dev/null");
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 128 + SIGTERM) << st;
}

// F12 saves where the user started the program, whatever TOVRA_CAPTURE_DIR
// says relative to it, and says where; a folder that is not there is said.
TEST_P(EachBuild, CapturesLandInTheStartFolderOrSayWhyNot) {
    struct {
        const char *setting; // null: unset
        const char *lands;   // under the start folder; null: nowhere
        const char *said;
    } cases[] = {
        {nullptr, "capture-0001.png", "TOVRA: captura guardada en %s/capture-0001.png"},
        {"", "capture-0001.png", "TOVRA: captura guardada en %s/capture-0001.png"},
        {"shots", "shots/capture-0001.png", "TOVRA: captura guardada en %s/shots/capture-0001.png"},
        {"/nonexistent/dir", nullptr,
         "TOVRA: no se pudo guardar la captura: la carpeta no existe "
         "(/nonexistent/dir/capture-0001.png)"},
    };
    for (auto &c : cases) {
        const char *shown = c.setting ? c.setting : "(unset)";
        Folder start, disk; // the pictures are a copy: a capture there is a failure
        disk.fill(GetParam());
        ASSERT_EQ(mkdir((start / "shots").c_str(), 0755), 0);
        std::string setting =
            c.setting ? "TOVRA_CAPTURE_DIR=" + in_quotes(c.setting) : "-u TOVRA_CAPTURE_DIR";
        Result r = sh("cd " + in_quotes(start.path()) + " && printf '\\033[24~\\033' | env " +
                      setting + " TOVRA_SCREEN=headless TOVRA_DISK=" + in_quotes(disk.path()) +
                      " " + TIMEOUT + GetParam().program);
        char said[512];
        snprintf(said, sizeof said, c.said, start.path().c_str());
        EXPECT_EQ(r.status, 0) << shown << "\n" << r.out;
        EXPECT_EQ(r.out, std::string(said) + "\n") << shown;
        if (c.lands) {
            EXPECT_EQ(access((start / c.lands).c_str(), R_OK), 0) << shown;
        }
        EXPECT_EQ(shell_output("ls " + in_quotes(disk.path()) + " | grep -c capture"), "0\n")
            << shown << ": a capture landed among the pictures";
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, EachBuild, ::testing::ValuesIn(BUILDS),
                         [](const ::testing::TestParamInfo<Build> &i) { return i.param.name; });

} // namespace
