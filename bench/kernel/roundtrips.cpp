// A fixed number of semaphore or mailbox round trips and nothing else, for an
// instruction count that no load on the host can move:
//   valgrind --tool=callgrind roundtrips sem 100000   (and 200000: the
//   difference over 100000 is one round trip's instructions)
// With a third word, "on", the trace port records and is drained here every
// 1000 round trips; --toggle-collect='pc_trace_drain*' leaves the drain out.
// Run natively, it prints on standard error the nanoseconds a round trip
// took, less the drain's.
#include "kernel.h"
#include "machine.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

uint16_t ping, pong;
void sem_partner(uint32_t) {
    for (;;) {
        sem_wait(&ping);
        sem_signal(&pong);
    }
}

void mbox_partner(uint32_t) {
    for (;;) mbox_send(2, mbox_receive(1));
}

} // namespace

PcTraceEntry batch[1 << 16];

int main(int argc, char **argv) {
    if (argc != 3 && argc != 4) return 2;
    bool sem = strcmp(argv[1], "sem") == 0;
    long n = atol(argv[2]);
    bool traced = argc == 4 && strcmp(argv[3], "on") == 0;
    if (traced) pc_trace_start(1u << 16);
    pc_timer_manual(true);
    kernel_run(1);
    task_create(sem ? sem_partner : mbox_partner, 0);
    using Clock = std::chrono::steady_clock;
    Clock::time_point start = Clock::now();
    Clock::duration draining{};
    for (long i = 0; i < n; ++i) {
        if (sem) {
            sem_signal(&ping);
            sem_wait(&pong);
        } else {
            mbox_send(1, uint32_t(i));
            mbox_receive(2);
        }
        if (traced && i % 1000 == 0) {
            Clock::time_point before = Clock::now();
            pc_trace_drain(batch, 1 << 16);
            draining += Clock::now() - before;
        }
    }
    double took = std::chrono::duration<double, std::nano>(Clock::now() - start - draining).count();
    kernel_run(0);
    if (n > 0) fprintf(stderr, "%.1f ns por ida y vuelta\n", took / double(n));
    return 0;
}
