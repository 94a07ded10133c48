// Runs one loader call or one fatal exit in a process of its own, so that the
// tests see its standard output and exit status.
//   pcx_probe load FILE [LIMIT_MIB]   pcx_probe fatal CODE
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/resource.h>

#include "pcx.h"
#include "sanitizer.h"

static int count_open_files() {
    int open = 0;
    if (DIR *d = opendir("/proc/self/fd")) {
        while (dirent *e = readdir(d))
            if (e->d_name[0] != '.' && atoi(e->d_name) != dirfd(d)) open++;
        closedir(d);
    }
    return open;
}

// Reports on standard error how many descriptors the run left open: the
// parent's inherited ones do not count.
static int inherited;
static void report_open_files() { fprintf(stderr, "open %d\n", count_open_files() - inherited); }

int main(int argc, char **argv) {
    if (argc < 3) return 100;
    inherited = count_open_files();
    atexit(report_open_files);
    if (strcmp(argv[1], "fatal") == 0) fatal(static_cast<int16_t>(atoi(argv[2])));
#ifndef PC_ASAN // its shadow memory needs the address space; it takes a limit of its
                // own
    if (argc > 3) {
        rlim_t bytes = static_cast<rlim_t>(atol(argv[3])) << 20;
        rlimit lim{bytes, bytes};
        setrlimit(RLIMIT_AS, &lim);
    }
#endif
    static PcxImage img;
    pcx_load(argv[2], img);
    return 0;
}
