/*
 * Starts an X server and child processes, then drives and inspects the child's window through
 * command line tools. The server's constructor learns its display number from a pipe and polls
 * until a client can connect, so ok() has to be true before run() is of use. Window search and
 * screenshots go through run(), which puts the display in the command's environment. Processes are
 * waited for by polling with a deadline, and killed when it passes.
 */
#include "x11_session.h"

#include "layout.h"

#include "shell_quote.h"
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The condition is tested before the clock, so it runs at least once even for zero seconds. The
// deadline is looked at only between calls: a slow condition can overrun it.
bool wait_until(const std::function<bool()> &cond, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// A file that cannot be opened reads as an empty string, so a poll may start before the file
// exists.
std::string read_text(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool have_programs(const std::vector<std::string> &names) {
    for (const std::string &n : names)
        if (system(("command -v " + shell_quote(n) + " >/dev/null 2>&1").c_str()) != 0)
            return false;
    return true;
}

Child::Child(const std::vector<std::string> &argv, const std::vector<std::string> &env,
             const std::string &dir, const std::string &out) {
    int fds[2];
    // Close-on-exec keeps the child from inheriting the write end, which would hold its own
    // standard input open and hide the end of file from close_input(). The copy that dup2 makes on
    // descriptor 0 does not carry the flag.
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    pid = fork();
    if (pid == 0) {
        // Opened before chdir, so a relative path is still resolved in the parent's directory.
        int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fds[0], 0);
        dup2(fd, 1);
        dup2(fd, 2);
        if (chdir(dir.c_str()) != 0) _exit(126);
        for (const std::string &e : env) putenv(strdup(e.c_str()));
        std::vector<char *> args;
        for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(fds[0]);
    input = fds[1];
}

// End of input comes first, giving the child the chance to finish by itself before wait() kills
// it.
Child::~Child() {
    close_input();
    if (pid > 0) wait(5);
}

void Child::write_line(const std::string &line) { write_bytes(line + "\n"); }

void Child::write_bytes(const std::string &bytes) {
    // A failed or short write closes the pipe, and later writes then do nothing.
    if (input >= 0 && write(input, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
        close_input();
}

void Child::close_input() {
    if (input >= 0) close(input);
    input = -1;
}

int Child::wait(double seconds) {
    int status = 0;
    bool ended = wait_until([&] { return waitpid(pid, &status, WNOHANG) == pid; }, seconds);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    // Marks the child as reaped, so the destructor does not wait for it again. Death by a signal
    // also returns -1.
    pid = -1;
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Xvfb picks a free display itself and tells its number, so that tests
// running side by side never share one. Without -noreset it starts afresh
// whenever its last client leaves, and refuses the clients that connect
// meanwhile: on a loaded host, a window that could not open (SDL then tries
// Wayland, which says that XDG_RUNTIME_DIR is not set).
Xvfb::Xvfb() {
    int fds[2];
    // Without close-on-exec, unlike Child's pipe: the write end must survive exec, since its
    // number is passed to -displayfd.
    if (pipe(fds) != 0) return;
    pid = fork();
    if (pid == 0) {
        close(fds[0]);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
               "-nolisten", "tcp", "-noreset", (char *)nullptr);
        _exit(127);
    }
    // With the parent's copy closed, read() returns 0 if the server dies before writing, and the
    // loop below ends.
    close(fds[1]);
    std::string text;
    pollfd in = {fds[0], POLLIN, 0};
    char c;
    // A test process on the virtual PC takes its timer's signals meanwhile.
    auto ready_to_read = [&] {
        int r;
        while ((r = poll(&in, 1, 20000)) < 0 && errno == EINTR) {
        }
        return r > 0;
    };
    while (text.find('\n') == std::string::npos && ready_to_read() && read(fds[0], &c, 1) == 1)
        text += c;
    close(fds[0]);
    if (text.find('\n') == std::string::npos) return;
    number = std::stoi(text);
    // A known number is not enough: the server counts as ready once a real client gets an answer
    // from it.
    ready = wait_until(
        [&] { return run("xdotool getdisplaygeometry >/dev/null 2>&1 && echo up") == "up\n"; },
        PATIENCE_S);
}

Xvfb::~Xvfb() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status;
    if (!wait_until([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 5)) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
}

std::string Xvfb::run(const std::string &command) const {
    // The shell applies this assignment to the first simple command only; in a pipeline the later
    // commands do not see it.
    std::string full = "DISPLAY=" + display() + " " + command;
    std::string out;
    if (FILE *p = popen(full.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

std::string find_window(const Xvfb &x, pid_t pid, double seconds) {
    std::string id;
    wait_until(
        [&] {
            id = x.run("xdotool search --onlyvisible --pid " + std::to_string(pid) +
                       " 2>/dev/null | head -1");
            while (!id.empty() && id.back() == '\n') id.pop_back();
            return !id.empty();
        },
        seconds);
    return id;
}

int screenshot_mismatches(const Decoded &shot, const uint8_t frame[64000], const uint8_t rgb[768],
                          int rows, bool panel) {
    // Checking the size here keeps the pixel indexing below within the buffer. The result is 64000
    // even when fewer rows are asked for.
    if (shot.mode != "RGB" || shot.pixels.size() != size_t(shot.width) * shot.height * 3)
        return 64000;
    Rect scene = window_layout(shot.width, shot.height, panel).scene;
    double sx_scale = scene.w / 320.0, sy_scale = scene.h / 200.0;
    int bad = 0;
    for (int y = 0; y < rows; y++)
        for (int x = 0; x < 320; x++) {
            // The half steps to the pixel's centre, away from edges where rounding could pick a
            // neighbour. With scene.x at 10 and a scale of 2, x = 0 samples column 11 and x = 1
            // column 13.
            int sx = int(scene.x + (x + 0.5) * sx_scale), sy = int(scene.y + (y + 0.5) * sy_scale);
            const uint8_t *got = &shot.pixels[(size_t(sy) * shot.width + sx) * 3];
            const uint8_t *want = &rgb[frame[y * 320 + x] * 3];
            bad += got[0] != want[0] || got[1] != want[1] || got[2] != want[2];
        }
    return bad;
}

int window_mismatches(const Xvfb &x, const std::string &id, const std::string &path,
                      const uint8_t frame[64000], const uint8_t rgb[768], int rows, bool panel) {
    Decoded shot;
    // PNG24 forces an RGB file; a screenshot with few colours could otherwise be saved with a
    // palette, and the mode check would reject it.
    x.run("import -window " + id + " " + shell_quote("PNG24:" + path));
    return decode_png_file(path, shot) ? screenshot_mismatches(shot, frame, rgb, rows, panel)
                                       : 64000;
}
