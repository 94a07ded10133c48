// Mailboxes: creation and deletion with their messages, order, the limit,
// peeking, and who is woken.
#include "kit.h"

namespace {

uint32_t recv_id[8]; // by task letter - 'A'

// Receives from its id and leaves its letter and the value, then ticks.
void receiver(uint32_t letter) {
    for (;;) {
        uint32_t v = mbox_receive(recv_id[letter - 'A']);
        trail += char(letter);
        trail += std::to_string(v);
        tick();
    }
}

// Blocks under an id without receiving, to see whether a send wakes it.
void bare_waiter(uint32_t letter) {
    cpu_cli();
    task_block(recv_id[letter - 'A']);
    cpu_sti();
    trail += char(letter);
    cpu_cli();
    task_block(0xB10C);
}

int32_t mailboxes() {
    cpu_cli();
    int32_t n = 0;
    for (Node *p = mboxes.first(); p; p = p->getnext()) ++n;
    cpu_sti();
    return n;
}

KERNEL_TEST(Mailboxes, FirstSendCreatesLastReceiveDeletes) {
    kernel_run(1);
    int32_t nodes = kernel_live_nodes();
    uint16_t before = serial;
    mbox_send(7, 42);
    EXPECT_EQ(mailboxes(), 1);
    cpu_cli();
    Mailbox *mb = mboxes.find(7);
    ASSERT_NE(mb, nullptr);
    EXPECT_EQ(mb->messages().first()->getkey(), before); // the message first,
    EXPECT_EQ(mb->getkey(), 7u);                         // the mailbox after it
    cpu_sti();
    EXPECT_EQ(serial, uint16_t(before + 2));
    EXPECT_EQ(mbox_receive(7), 42u);
    EXPECT_EQ(mailboxes(), 0);
    EXPECT_EQ(mbox_peek(7), 0u);
    EXPECT_EQ(kernel_live_nodes(), nodes);
    EXPECT_TRUE(cpu_if());
}

KERNEL_TEST(Mailboxes, ValuesComeOutInOrderAndMinusOneIsAllOnes) {
    kernel_run(1);
    mbox_send(uint32_t(-1), 1);
    mbox_send(0xFFFFFFFFu, 2);
    mbox_send(uint32_t(-1), 3);
    EXPECT_EQ(mailboxes(), 1);
    for (uint32_t v : {1u, 2u, 3u}) EXPECT_EQ(mbox_receive(0xFFFFFFFFu), v);
    EXPECT_EQ(mailboxes(), 0);
}

KERNEL_TEST(Mailboxes, PeeksCycleWithoutTaking) {
    kernel_run(1);
    EXPECT_EQ(mbox_peek(5), 0u); // no mailbox
    for (uint32_t v : {1u, 2u, 3u}) mbox_send(5, v);
    std::vector<uint32_t> seen;
    for (int i = 0; i < 5; ++i) seen.push_back(mbox_peek(5));
    EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2, 3, 1, 2}));
    // Taking the message under the cursor moves it to one still there.
    EXPECT_EQ(mbox_receive(5), 1u);
    EXPECT_EQ(mbox_receive(5), 2u);
    EXPECT_EQ(mbox_peek(5), 3u);
    EXPECT_EQ(mbox_peek(5), 3u);
    mbox_send(6, 0);
    EXPECT_EQ(mbox_peek(6), 0u); // a value of 0 reads like no mailbox
}

KERNEL_TEST(Mailboxes, ReceiveBlocksUntilASendToItsId) {
    kernel_run(1);
    recv_id[0] = 2;
    recv_id[1] = 3;
    recv_id[2] = 3;
    for (char c : {'A', 'B', 'C'}) task_create(receiver, c);
    tick(); // all three wait
    EXPECT_EQ(blocked_keys().size(), 3u);
    mbox_send(4, 9); // nobody waits on 4
    tick();
    EXPECT_EQ(trail, "");
    mbox_send(3, 30); // wakes B only, the first on 3
    tick();
    EXPECT_EQ(trail, "B30");
    mbox_send(3, 31); // wakes C, but B, still in the ring, runs first and takes it
    mbox_send(2, 20);
    tick();
    EXPECT_EQ(trail, "B30B31A20");
    EXPECT_EQ(blocked_keys(), (std::vector<std::pair<uint32_t, uint32_t>>{{3, 3}}));
    EXPECT_EQ(mbox_receive(4), 9u);
    EXPECT_EQ(mailboxes(), 0);
}

KERNEL_TEST(Mailboxes, WokenReceiverThatLosesTheMessageWaitsAgain) {
    kernel_run(1);
    recv_id[0] = 8;
    task_create(receiver, 'A');
    tick();
    mbox_send(8, 1);
    EXPECT_EQ(mbox_receive(8), 1u); // main takes it before A runs
    tick();
    EXPECT_EQ(trail, "");
    EXPECT_EQ(blocked_keys().size(), 1u);
    mbox_send(8, 2);
    tick();
    EXPECT_EQ(trail, "A2");
}

KERNEL_TEST(Mailboxes, TheSendAfterTheLimitFailsAndWakesNobody) {
    kernel_run(1);
    for (uint32_t v = 0; v < MBOX_MAX; ++v) mbox_send(11, v);
    EXPECT_EQ(mboxes.err, 0);
    recv_id[0] = 11;
    task_create(bare_waiter, 'A');
    tick(); // A waits under 11 while the mailbox is full
    int32_t nodes = kernel_live_nodes();
    mbox_send(11, 5000);
    EXPECT_EQ(mboxes.err, -2);
    EXPECT_EQ(kernel_live_nodes(), nodes); // the refused message is freed
    tick();
    EXPECT_EQ(trail, "");
    cpu_cli();
    EXPECT_EQ(mboxes.find(11)->messages().count(), MBOX_MAX);
    cpu_sti();
    EXPECT_EQ(mbox_receive(11), 0u);
    mbox_send(11, 6000); // room again: queued, and A is woken
    tick();
    EXPECT_EQ(trail, "A");
    EXPECT_EQ(mboxes.err, -2); // a later success does not clear it
    for (uint32_t v = 1; v < MBOX_MAX; ++v) ASSERT_EQ(mbox_receive(11), v);
    EXPECT_EQ(mbox_receive(11), 6000u);
    EXPECT_EQ(mailboxes(), 0);
}

KERNEL_TEST(Mailboxes, OutOfMemoryDropsTheSend) {
    kernel_run(1);
    recv_id[0] = 12;
    task_create(bare_waiter, 'A');
    tick();
    struct Case {
        uint32_t after;
        const char *what;
    };
    for (Case c : {Case{0, "message"}, Case{1, "mailbox"}}) {
        SCOPED_TRACE(c.what);
        mboxes.err = 0;
        int32_t nodes = kernel_live_nodes();
        kernel_fail_allocs(1, c.after);
        mbox_send(12, 1);
        EXPECT_EQ(mboxes.err, -2);
        EXPECT_EQ(mailboxes(), 0);
        EXPECT_EQ(kernel_live_nodes(), nodes);
        tick();
        EXPECT_EQ(trail, ""); // nobody woken
    }
    // An existing mailbox needs no new node but the message.
    mbox_send(13, 1);
    kernel_fail_allocs(1);
    mbox_send(13, 2);
    EXPECT_EQ(mbox_receive(13), 1u);
    EXPECT_EQ(mailboxes(), 0);
}

} // namespace
