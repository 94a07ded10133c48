// Every kernel allocation of a scenario fails in turn, one per run: the call
// that made it reports -2 in its own list's err and leaves nothing behind, a
// second try succeeds, the tasks still do all their work, and at the end no
// node or stack is left. Ticks by hand, a fresh process per run.
#include "kit.h"

#include <sys/mman.h>

namespace {

constexpr uint32_t TASK_BOX = 10, REPLY_BOX = 20;
constexpr int WORKERS = 3;

// Written by the child, read by the walk in the parent.
struct Report {
    int failures;
    char list; // whose err: 'r' readyq, 'm' mboxes
    char what[32];
};
Report *report = nullptr;
uint32_t fail_after = 0;

void note_failure(const char *what, char list) {
    ++report->failures;
    report->list = list;
    snprintf(report->what, sizeof report->what, "%s", what);
}

// Each call below that runs out of memory must say so in its own list's err
// alone and leave the counts of nodes and stacks as they were; then it is
// made once more.

int32_t create_checked(const char *what, void (*entry)(uint32_t), uint32_t arg) {
    for (int tries = 0; tries < 2; ++tries) {
        int32_t nodes = kernel_live_nodes(), stacks = kernel_live_stacks();
        size_t ring = ring_keys().size();
        int32_t key = task_create(entry, arg);
        if (key >= 0) return key;
        note_failure(what, 'r');
        EXPECT_EQ(key, -2);
        EXPECT_EQ(readyq.err, -2);
        EXPECT_EQ(mboxes.err, 0);
        EXPECT_EQ(kernel_live_nodes(), nodes);
        EXPECT_EQ(kernel_live_stacks(), stacks);
        EXPECT_EQ(ring_keys().size(), ring);
    }
    ADD_FAILURE() << what << " failed twice";
    return -1;
}

void send_checked(const char *what, uint32_t id, uint32_t value) {
    for (int tries = 0; tries < 2; ++tries) {
        cpu_cli();
        int16_t before = mboxes.err;
        int32_t nodes = kernel_live_nodes();
        bool existed = mboxes.find(id) != nullptr;
        cpu_sti();
        mbox_send(id, value);
        if (mboxes.err == before) return;
        note_failure(what, 'm');
        EXPECT_EQ(mboxes.err, -2);
        EXPECT_EQ(readyq.err, 0);
        EXPECT_EQ(kernel_live_nodes(), nodes);
        cpu_cli();
        EXPECT_EQ(mboxes.find(id) != nullptr, existed);
        cpu_sti();
    }
    ADD_FAILURE() << what << " failed twice";
}

uint32_t worked = 0;

// Takes its job from one of two mailboxes and sends a reply, which needs a
// message and, for the first reply, a mailbox.
void worker(uint32_t i) {
    uint32_t job = mbox_receive(TASK_BOX + i % 2);
    send_checked("reply from a task", REPLY_BOX, job * 10 + i);
    ++worked;
}

void start_kernel() {
    kernel_run(1);
    if (timerhooked) return;
    note_failure("kernel start", 'r');
    EXPECT_EQ(readyq.err, -2);
    EXPECT_EQ(kernel_live_nodes(), 0);
    kernel_run(1);
    EXPECT_EQ(timerhooked, 1) << "the kernel did not start on the second try";
}

void scenario() {
    kernel_fail_allocs(1, fail_after);
    start_kernel();
    for (uint32_t i = 0; i < WORKERS; ++i) create_checked("task creation", worker, i);
    send_checked("send to a new mailbox", TASK_BOX, 1);
    send_checked("send to a mailbox", TASK_BOX, 2);
    send_checked("send to another new one", TASK_BOX + 1, 3);
    for (int n = 0; n < 50 && worked < WORKERS; ++n) tick();
    ASSERT_EQ(worked, uint32_t(WORKERS)) << "the tasks stopped after the failure";
    // Replies in the order the tasks ran: 0 takes job 1, 1 job 3, 2 job 2.
    uint32_t replies[WORKERS];
    for (uint32_t &r : replies) r = mbox_receive(REPLY_BOX);
    EXPECT_EQ(replies[0] + replies[1] + replies[2], 10u + 31u + 22u);
    for (int n = 0; n < 5; ++n) tick(); // the last dead task reaped
    EXPECT_EQ(kernel_live_nodes(), 1) << "only the main task is left";
    EXPECT_EQ(kernel_live_stacks(), 0);
    EXPECT_EQ(mboxes.first(), nullptr);
    EXPECT_EQ(readyq.err, report->list == 'r' ? -2 : 0);
    EXPECT_EQ(mboxes.err, report->list == 'm' ? -2 : 0);
    EXPECT_LE(report->failures, 1) << "one allocation was to fail, " << report->failures << " did";
}

TEST(AllocFaults, EachAllocationFailsInTurnAndNothingLeaks) {
    report = static_cast<Report *>(
        mmap(nullptr, sizeof(Report), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(report, MAP_FAILED);
    std::string walk;
    for (fail_after = 0; fail_after < 100; ++fail_after) {
        *report = Report{};
        run_fresh(scenario);
        if (HasFailure() || report->failures == 0) break;
        walk += std::to_string(fail_after) + ": " + report->what + "\n";
    }
    EXPECT_EQ(report->failures, 0) << "the walk never reached the end";
    // main task; 3 x (stack, task); messages 1 to 3 and their two mailboxes;
    // three replies and their mailbox.
    EXPECT_EQ(fail_after, 1u + 6u + 5u + 4u) << walk;
    for (const char *what : {"kernel start", "task creation", "send to a new mailbox",
                             "send to a mailbox", "send to another new one", "reply from a task"})
        EXPECT_NE(walk.find(what), std::string::npos) << what << " never failed:\n" << walk;
    std::printf("%s", walk.c_str());
}

} // namespace
