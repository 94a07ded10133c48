// What the program cannot serve, it refuses or mends with one Spanish line
// and a clear exit, and it never waits for what cannot come: settings out of
// range, a pipe in place of a picture, a folder that is not there, standard
// input closed, a stack or thread the host refuses, captures' folders.
// Nothing is drawn here (standard output is a pipe); keys come from
// standard input.
#include "tmux_session.h"

#include <gtest/gtest.h>

#include "shell_quote.h"
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <spawn.h>
#include <sstream>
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

class Folder {
  public:
    Folder() {
        char t[] = "/tmp/tovra_refusals_XXXXXX";
        if (mkdtemp(t)) path_ = t;
    }
    ~Folder() { shell_output("rm -rf " + shell_quote(path_)); }
    const std::string &path() const { return path_; }
    std::string operator/(const std::string &name) const { return path_ + "/" + name; }
    // The build's seven pictures, copied.
    void fill(const Build &b) {
        for (const char *f : PICTURE_FILES) copy(f);
        copy(b.banner);
    }

  private:
    void copy(const char *f) {
        shell_output("cp " + shell_quote(std::string(PICTURES) + "/" + f) + " " +
                     shell_quote(path_));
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
                      shell_quote(GetParam().program) + " -t");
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
        Result r =
            sh("python3 -c \"import sys; sys.stdout.write('a' * " + std::to_string(n) +
               " + chr(27))\" | " + HEADLESS + TIMEOUT + shell_quote(GetParam().program) + " -t");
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
        Result r = sh("cd " + shell_quote(dir.path()) + " && " + HEADLESS + TIMEOUT +
                      shell_quote(GetParam().program) + " < /dev/null");
        EXPECT_EQ(r.status, 1) << name << "\n" << r.out;
        EXPECT_EQ(r.out, "\nError: No se puede abrir el archivo.") << name;
    }
}

// A TOVRA_DISK that cannot be entered is said, and the start folder serves.
TEST_P(EachBuild, AMissingDiskFolderIsSaidAndTheStartFolderServes) {
    for (const char *option : {"-t", ""}) {
        Result r = sh("cd " + shell_quote(PICTURES) + " && " + ESC_KEY + HEADLESS +
                      "TOVRA_DISK=/nonexistent " + TIMEOUT + shell_quote(GetParam().program) + " " +
                      option);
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
        Result r = sh(ESC_KEY + HEADLESS + TIMEOUT + "sh -c " +
                      shell_quote(std::string(c.limit) + " && exec " +
                                  shell_quote(GetParam().program) + " -t"));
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
        shell_output("cp " + shell_quote(GetParam().program) + " " + shell_quote(program));
    }
    Result r =
        sh(TIMEOUT + as_user + "prlimit --nproc=1 " + shell_quote(program) + " -t < /dev/null");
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
            c.setting ? "TOVRA_CAPTURE_DIR=" + shell_quote(c.setting) : "-u TOVRA_CAPTURE_DIR";
        Result r = sh("cd " + shell_quote(start.path()) + " && printf '\\033[24~\\033' | env " +
                      setting + " TOVRA_SCREEN=headless TOVRA_DISK=" + shell_quote(disk.path()) +
                      " " + TIMEOUT + shell_quote(GetParam().program));
        char said[512];
        snprintf(said, sizeof said, c.said, start.path().c_str());
        EXPECT_EQ(r.status, 0) << shown << "\n" << r.out;
        EXPECT_EQ(r.out, std::string(said) + "\n") << shown;
        if (c.lands) {
            EXPECT_EQ(access((start / c.lands).c_str(), R_OK), 0) << shown;
        }
        EXPECT_EQ(shell_output("ls " + shell_quote(disk.path()) + " | grep -c capture"), "0\n")
            << shown << ": a capture landed among the pictures";
    }
}

// ---- The files a run is recorded in (TOVRA_TRACE, TOVRA_REPORT), named as a
// careless user would: nothing the user had is lost, whatever is refused is
// said in one line, and the run ends on ESC as ever.

// Every entry of a folder: its kind and, for a file, its bytes.
std::map<std::string, std::string> entries(const std::string &dir) {
    std::map<std::string, std::string> out;
    std::string names = shell_output("ls -A " + shell_quote(dir));
    std::istringstream in(names);
    for (std::string name; std::getline(in, name);) {
        struct stat st;
        std::string path = dir + "/" + name;
        if (lstat(path.c_str(), &st) != 0) continue;
        out[name] = S_ISREG(st.st_mode)    ? "file:" + file_text(path)
                    : S_ISFIFO(st.st_mode) ? "fifo"
                    : S_ISLNK(st.st_mode)  ? "link:" + shell_output("readlink " + shell_quote(path))
                                           : "other";
    }
    return out;
}

// How the trace's closing event says the run ended, or what is wrong with it.
std::string trace_ending(const std::string &path) {
    return shell_output("python3 -c 'import json, sys\n"
                        "d = json.load(open(sys.argv[1], encoding=\"utf-8\"))\n"
                        "print(d[-1][\"name\"], \"/\", d[-1][\"args\"][\"fin\"])' " +
                        shell_quote(path) + " 2>&1");
}

struct FileCase {
    const char *name;
    // Values of the settings, "@" for the folder of the pictures; null: unset.
    const char *trace, *report;
    // Why each is refused (the line's reason); null where it is written.
    const char *trace_why, *report_why;
    std::function<void(const Folder &)> prepare = [](const Folder &) {};
    bool from_elsewhere = false; // started in another folder, TOVRA_DISK naming the pictures'
};

std::string filled(const char *value, const Folder &dir) {
    std::string v = value ? value : "";
    for (size_t at; (at = v.find('@')) != std::string::npos;) v.replace(at, 1, dir.path());
    return v;
}

std::string refused_line(const char *setting, const std::string &shown, const char *why,
                         const char *what) {
    return std::string("TOVRA: ") + setting + "=" + shown + " no se escribe (" + why +
           "); la ejecución sigue sin " + what + ".\n";
}

const std::string LONG_NAME = std::string(5000, 'x');
const std::string ODD_NAME = "mi registro\nde ayer ñandú.json";

const char *const WHY_PICTURE = "es una imagen que el programa lee";
const char *const WHY_FIFO = "es una tubería (FIFO), no un fichero normal";
const char *const WHY_DEVICE = "es un terminal o un dispositivo, no un fichero normal";

TEST_P(EachBuild, TraceAndReportFilesLoseNothing) {
    auto yesterday = [](const Folder &d) {
        std::ofstream(d / "ayer.json") << "[el registro de ayer]";
        std::ofstream(d / "ayer.html") << "<p>el informe de ayer</p>";
    };
    const FileCase cases[] = {
        {"a picture as the trace", "mesa.pcx", nullptr, WHY_PICTURE, nullptr},
        {"a picture as the report", nullptr, "filo1.pcx", nullptr, WHY_PICTURE},
        {"a picture named in TOVRA_DISK", "@/mesa.pcx", "@/filo5.pcx", WHY_PICTURE, WHY_PICTURE,
         [](const Folder &) {}, true},
        {"a link to a picture", "enlace.json", nullptr, WHY_PICTURE, nullptr,
         [](const Folder &d) { symlink("filo3.pcx", (d / "enlace.json").c_str()); }},
        {"a pipe with no reader", "tubo", "tubo2", WHY_FIFO, WHY_FIFO,
         [](const Folder &d) {
             mkfifo((d / "tubo").c_str(), 0644);
             mkfifo((d / "tubo2").c_str(), 0644);
         }},
        {"a full device", "/dev/full", "/dev/full", WHY_DEVICE, WHY_DEVICE},
        {"the terminal", "/dev/tty", nullptr, WHY_DEVICE, nullptr},
        {"a link to a device", "disp.json", nullptr, WHY_DEVICE, nullptr,
         [](const Folder &d) { symlink("/dev/zero", (d / "disp.json").c_str()); }},
        {"the null device", "/dev/null", "/dev/null", nullptr, nullptr},
        {"a folder", "@", nullptr, "es una carpeta", nullptr},
        {"a missing folder", "no/hay/tal.json", nullptr, "la carpeta no existe", nullptr},
        {"a read-only file", "fijo.json", nullptr, "es de solo lectura", nullptr,
         [](const Folder &d) {
             std::ofstream(d / "fijo.json") << "guardado";
             chmod((d / "fijo.json").c_str(), 0444);
         }},
        {"empty values", "", "", nullptr, nullptr},
        {"a name too long", LONG_NAME.c_str(), nullptr, "el nombre es demasiado largo", nullptr},
        {"spaces, a newline and UTF-8", ODD_NAME.c_str(), "informe ñ.html", nullptr, nullptr},
        {"yesterday's files, written anew", "ayer.json", "ayer.html", nullptr, nullptr, yesterday},
        {"a link to a plain file", "enlace-a-ayer.json", nullptr, nullptr, nullptr,
         [&](const Folder &d) {
             yesterday(d);
             symlink("ayer.json", (d / "enlace-a-ayer.json").c_str());
         }},
    };
    for (const FileCase &c : cases) {
        SCOPED_TRACE(c.name);
        Folder dir, elsewhere;
        dir.fill(GetParam());
        c.prepare(dir);
        std::string trace = filled(c.trace, dir), report = filled(c.report, dir);
        auto before = entries(dir.path());
        std::string sets;
        if (c.trace) sets += "TOVRA_TRACE=" + shell_quote(trace) + " ";
        if (c.report) sets += "TOVRA_REPORT=" + shell_quote(report) + " ";
        if (c.from_elsewhere) sets += "TOVRA_DISK=" + shell_quote(dir.path()) + " ";
        Result r =
            sh("cd " + shell_quote(c.from_elsewhere ? elsewhere.path() : dir.path()) + " && " +
               ESC_KEY + HEADLESS + sets + TIMEOUT + shell_quote(GetParam().program));
        std::string said;
        auto shown = [](const std::string &v) {
            std::string s;
            for (char ch : v) s += ch == '\n' ? std::string("\\n") : std::string(1, ch);
            return s.size() > 83 ? s.substr(0, 60) + "…" + s.substr(s.size() - 20) : s;
        };
        if (c.trace_why)
            said += refused_line("TOVRA_TRACE", shown(trace), c.trace_why, "el registro");
        if (c.report_why)
            said += refused_line("TOVRA_REPORT", shown(report), c.report_why, "el informe");
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out, said);
        // Written where accepted: the trace whole, the report a page.
        bool plain_trace = c.trace && *c.trace && !c.trace_why && trace != "/dev/null";
        bool plain_report = c.report && *c.report && !c.report_why && report != "/dev/null";
        std::string at = c.from_elsewhere ? elsewhere.path() : dir.path();
        auto full = [&](const std::string &v) { return v[0] == '/' ? v : at + "/" + v; };
        if (plain_trace) {
            EXPECT_EQ(trace_ending(full(trace)), "fin del registro / el programa terminó\n");
        }
        if (plain_report) {
            EXPECT_EQ(file_text(full(report)).rfind("<!DOCTYPE html>", 0), 0u);
        }
        // Everything else just as it was.
        auto after = entries(dir.path());
        auto same = [](const std::string &a, const std::string &b) {
            struct stat sa, sb;
            return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 &&
                   sa.st_ino == sb.st_ino && sa.st_dev == sb.st_dev;
        };
        for (auto &[name, was] : before) {
            if (was.rfind("file:", 0) == 0 && ((plain_trace && same(full(trace), dir / name)) ||
                                               (plain_report && same(full(report), dir / name))))
                continue; // written through its name or a link to it
            EXPECT_EQ(after[name], was) << name << " changed";
        }
    }
}

// The help screen is no run: nothing is written, not even emptied.
TEST_P(EachBuild, TheHelpScreenWritesNoFile) {
    Folder dir;
    std::ofstream(dir / "ayer.json") << "[el registro de ayer]";
    std::ofstream(dir / "ayer.html") << "<p>el informe de ayer</p>";
    auto before = entries(dir.path());
    Result plain = sh("cd " + shell_quote(dir.path()) + " && " + HEADLESS + TIMEOUT +
                      shell_quote(GetParam().program) + " -h");
    Result r = sh("cd " + shell_quote(dir.path()) + " && " + HEADLESS +
                  "TOVRA_TRACE=ayer.json TOVRA_REPORT=ayer.html TOVRA_PANEL=0 " + TIMEOUT +
                  shell_quote(GetParam().program) + " -h");
    EXPECT_EQ(r.status, plain.status);
    EXPECT_EQ(r.out, plain.out);
    EXPECT_NE(plain.out.find("-t"), std::string::npos) << plain.out;
    EXPECT_EQ(entries(dir.path()), before);
}

// A disk that fills while the run goes on: the trace is cut after its last
// whole event, and its closing says so; the report, which cannot be
// written, leaves yesterday's in place; both are said. The disk is a small
// memory file system of a mount namespace of the run's own.
TEST_P(EachBuild, ADiskThatFillsCutsTheTraceWholeAndSaysSo) {
    if (shell_output("unshare -rm true 2>&1 && echo yes") != "yes\n")
        GTEST_SKIP() << "no mount namespace here (unshare -rm)";
    Folder dir;
    std::string disk = dir / "disco";
    ASSERT_EQ(mkdir(disk.c_str(), 0755), 0);
    // Inside the namespace: the small disk with yesterday's report on it; ESC
    // once the trace has been cut (its closing written while the run goes
    // on); the trace and the report copied out, where the test reads them.
    const char *inside =
        "mount -t tmpfs -o size=64k tmpfs \"$0\" && echo ayer > \"$0/r.html\" || exit 99\n"
        "(until tail -c 2 \"$0/t.json\" 2>/dev/null | grep -qx \"]\"; do sleep 0.05; done;"
        " printf \"\\033\") |"
        " env TOVRA_SCREEN=headless TOVRA_SPEED=1000 TOVRA_TRACE=\"$0/t.json\""
        " TOVRA_REPORT=\"$0/r.html\" \"$1\" -t\n"
        "s=$?; cp \"$0/t.json\" \"$0/r.html\" \"$0/..\"; exit $s";
    // A bound for a hang only: under AddressSanitizer on three loaded cores
    // the run once took more than a minute to fill its disk and end.
    Result r = sh("timeout 300 unshare -rm sh -c " + shell_quote(inside) + " " + shell_quote(disk) +
                  " " + shell_quote(GetParam().program));
    EXPECT_EQ(r.status, 0) << r.out;
    std::string cut = "TOVRA: el registro (TOVRA_TRACE=" + disk +
                      "/t.json) se ha cortado tras su último suceso entero: no queda espacio en el "
                      "disco.\n";
    std::string no_report = "TOVRA: no se pudo escribir el informe (TOVRA_REPORT=" + disk +
                            "/r.html): no queda espacio en el disco.\n";
    // Said once, at once, as a failed capture is where nothing is drawn.
    EXPECT_EQ(r.out, cut + no_report);
    EXPECT_EQ(trace_ending(dir / "t.json"),
              "fin del registro / cortado: no queda espacio en el disco\n");
    EXPECT_EQ(file_text(dir / "r.html"), "ayer\n") << "yesterday's report lost";
}

INSTANTIATE_TEST_SUITE_P(Builds, EachBuild, ::testing::ValuesIn(BUILDS),
                         [](const ::testing::TestParamInfo<Build> &i) { return i.param.name; });

} // namespace
