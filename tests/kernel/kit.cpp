/*
 * Runs each scenario in a forked child whose exit status or fatal signal decides the parent's
 * test, and takes snapshots of the ready ring, the blocked list and the running task for scenarios
 * to compare.
 */
#include "kit.h"

#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

std::string trail;

void run_fresh(void (*body)(), int timeout_s) {
    // Output still buffered at the fork would be copied into the child and printed twice.
    std::fflush(stdout);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        pc_timer_manual(true);
        body();
        std::fflush(stdout);
        std::fflush(stderr);
        // Leaves without running the exit handlers inherited from the parent; the status carries
        // any failed expectation across.
        _exit(testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    for (int waited = 0; waitpid(pid, &status, WNOHANG) == 0; waited += 10) {
        if (waited >= timeout_s * 1000) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            FAIL() << "the scenario hung for " << timeout_s << " s";
        }
        usleep(10 * 1000);
    }
    if (WIFSIGNALED(status)) FAIL() << "the scenario died of signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the scenario failed (its messages are above)";
}

std::vector<uint32_t> ring_keys() {
    std::vector<uint32_t> keys;
    cpu_cli();
    Task *h = readyq.first();
    // The tail links back to the head, so the walk stops there after one lap.
    for (Task *t = h; t; t = t->getnext() == h ? nullptr : t->getnext())
        keys.push_back(t->getkey());
    cpu_sti();
    return keys;
}

std::vector<std::pair<uint32_t, uint32_t>> blocked_keys() {
    std::vector<std::pair<uint32_t, uint32_t>> keys;
    cpu_cli();
    for (Task *t = blockedq.first(); t; t = t->getnext())
        keys.emplace_back(t->getkey(), t->getsavedkey());
    cpu_sti();
    return keys;
}

uint32_t running_key() {
    cpu_cli();
    uint32_t k = readyq.current()->getkey();
    cpu_sti();
    return k;
}
