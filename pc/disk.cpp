// The virtual PC's disk: the directory the system's bare file names resolve
// in. A DOS user ran the program from the folder that held its pictures; here
// the program may be started from anywhere, so at power-on the machine moves
// to the pictures' folder when the one it was started in has none.
#include "internal.h"
#include "machine.h"
#include "messages.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char PROBE[] = "mesa.pcx";
char start_dir[4096] = ".";

bool has_pictures(const std::string &dir) { return access((dir + "/" + PROBE).c_str(), R_OK) == 0; }

std::string exe_dir() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "";
    std::string path(buf, static_cast<size_t>(n));
    return path.substr(0, path.rfind('/'));
}

// Installed copy (bin/../share/tovra) or build tree (app/../assets).
std::string picture_dir() {
    std::string exe = exe_dir();
    for (const char *rel : {"/../share/tovra", "/../assets"})
        if (!exe.empty() && has_pictures(exe + rel)) return exe + rel;
    return "";
}

// A folder that cannot be entered leaves the machine where it was, and says
// so; the loader then reports any picture it cannot open.
void move_to_disk(const char *dir) {
    if (chdir(dir) != 0) msg_line(Msg::DISK_NOT_ENTERED, dir);
}

// Captures belong where the user started the program, not in the pictures'
// folder: an unset, empty or relative TOVRA_CAPTURE_DIR is taken from there.
void settle_capture_dir() {
    if (!getcwd(start_dir, sizeof start_dir)) return;
    const char *dir = getenv("TOVRA_CAPTURE_DIR");
    if (dir && *dir == '/') return;
    std::string full = dir && *dir ? std::string(start_dir) + "/" + dir : start_dir;
    setenv("TOVRA_CAPTURE_DIR", full.c_str(), 1);
}

void choose_disk() {
    settle_capture_dir();
    const char *disk = getenv("TOVRA_DISK");
    if (disk && *disk) return move_to_disk(disk);
    if (has_pictures(".")) return;
    std::string dir = picture_dir();
    if (!dir.empty()) [[maybe_unused]]
        int rc = chdir(dir.c_str()); // it was just found readable
}

} // namespace

void disk_power_on() { choose_disk(); }

// Opened without waiting, so that a pipe with no writer cannot hold the
// machine; checked to be a plain file before it is read at all.
FILE *disk_open(const char *name) {
    int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return nullptr;
    struct stat st;
    int flags = fcntl(fd, F_GETFL);
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return nullptr;
    }
    FILE *f = fdopen(fd, "rb");
    if (!f) close(fd);
    return f;
}

const char *pc_start_dir() { return start_dir; }
