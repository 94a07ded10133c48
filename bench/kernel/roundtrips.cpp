// A fixed number of semaphore or mailbox round trips and nothing else, for an
// instruction count that no load on the host can move:
//   valgrind --tool=callgrind roundtrips sem 100000   (and 200000: the
//   difference over 100000 is one round trip's instructions)
#include "kernel.h"
#include "machine.h"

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

int main(int argc, char **argv) {
    if (argc != 3) return 2;
    bool sem = strcmp(argv[1], "sem") == 0;
    long n = atol(argv[2]);
    pc_timer_manual(true);
    kernel_run(1);
    task_create(sem ? sem_partner : mbox_partner, 0);
    for (long i = 0; i < n; ++i) {
        if (sem) {
            sem_signal(&ping);
            sem_wait(&pong);
        } else {
            mbox_send(1, uint32_t(i));
            mbox_receive(2);
        }
    }
    kernel_run(0);
    return 0;
}
