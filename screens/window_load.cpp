// The window is a module of its own (screens/window), opened here the first
// time a window is asked for: the terminal's screens never load SDL, and a
// machine without it still has them. Only the program's own folders are
// looked in, never one the environment names.
#include "screen.h"

#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace {

const char MODULE[] = "tovra_window.so";

std::string exe_dir() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "";
    std::string path(buf, size_t(n));
    return path.substr(0, path.rfind('/'));
}

} // namespace

// Beside the program (the build's app/), where an install puts it
// (bin/../lib/tovra), and in the build it came from (the test programs).
Screen *make_window() {
    std::string dir = exe_dir();
    std::string places[] = {dir + "/" + MODULE, dir + "/../" TOVRA_LIBDIR "/tovra/" + MODULE,
                            TOVRA_WINDOW_BUILT};
    for (const std::string &path : places) {
        if (dir.empty() && path[0] != '/') continue;
        void *module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) continue;
        auto make = reinterpret_cast<Screen *(*)()>(dlsym(module, "tovra_make_window"));
        if (make) return make();
        dlclose(module);
    }
    return nullptr;
}
