// The virtual PC's disk: the directory the system's bare file names resolve
// in. A DOS user ran the program from the folder that held its pictures; here
// the program may be started from anywhere, so at power-on the machine moves
// to the pictures' folder when the one it was started in has none.
#include "internal.h"
#include "machine.h"

#include <cstdlib>
#include <string>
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

// A folder that cannot be entered leaves the machine where it was; the loader
// then reports the picture it cannot open.
void move_to(const char *dir) { [[maybe_unused]] int rc = chdir(dir); }

void choose_disk() {
    // Captures belong where the user started the program, not in the pictures' folder.
    if (getcwd(start_dir, sizeof start_dir)) setenv("TOVRA_CAPTURE_DIR", start_dir, 0);
    const char *disk = getenv("TOVRA_DISK");
    if (disk && *disk) return move_to(disk);
    if (has_pictures(".")) return;
    std::string dir = picture_dir();
    if (!dir.empty()) move_to(dir.c_str());
}

} // namespace

void disk_power_on() { choose_disk(); }

const char *pc_start_dir() { return start_dir; }
