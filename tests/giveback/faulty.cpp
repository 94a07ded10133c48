// A test-only variant of the demonstration: the real start-up with one
// philosopher that, a few redraws in, faults or recurses without end on its
// task stack. The real programs have no such switch.
// usage: faulty crash|overflow [option]
#include "protocol.h"
#include "settings.h"
#include "startup.h"

#include <cstdio>
#include <cstring>
#include <sys/mman.h>

namespace {

constexpr int REDRAWS_BEFORE = 10; // the scene is up and every task has run
bool overflow = false;
volatile int *forbidden = nullptr;
int redraws = 0;

volatile int depth_limit = 1 << 30; // far beyond any stack
int deeper(int n) {
    volatile char room[512];
    room[0] = char(n);
    if (n == depth_limit) return 0;
    return deeper(n + 1) + room[0];
}

// At a redraw, so on a philosopher's stack and inside its lock.
void fault() {
    if (++redraws < REDRAWS_BEFORE) return;
    if (overflow) deeper(0);
    *forbidden = 1;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2 || (strcmp(argv[1], "crash") != 0 && strcmp(argv[1], "overflow") != 0)) {
        fprintf(stderr, "usage: %s crash|overflow [option]\n", argv[0]);
        return 2;
    }
    overflow = strcmp(argv[1], "overflow") == 0;
    // A page no one may touch, and that no sanitizer mistakes for null.
    void *page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    forbidden = static_cast<volatile int *>(page);
    argv[1] = argv[0];
    if (read_option(argc - 1, argv + 1)) return 0;
    redraw_observer = fault;
    run_demo();
    return 0;
}
