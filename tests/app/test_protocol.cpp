// The protocol's ordering, made deterministic: the timer is manual and the
// test's own (main) task raises every tick by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "build.h"
#include "kernel.h"
#include "machine.h"
#include "protocol.h"
#include "settings.h"
#include "state.h"

namespace {

using Snapshot = std::vector<int16_t>;
std::vector<Snapshot> redraws;
void record() { redraws.emplace_back(state, state + 5); }

bool granted[5];
// A test task that does one take_forks and notes when it came back.
template <int I>
void hungry_once(uint32_t) {
    take_forks(I);
    granted[I] = true;
}

void tick(int n = 1) {
    for (int i = 0; i < n; i++) cpu_irq(0);
}

std::vector<uint32_t> ring_keys() {
    std::vector<uint32_t> keys;
    cpu_cli();
    Task *head = readyq.first(), *t = head;
    do {
        keys.push_back(t->getkey());
        t = t->getnext();
    } while (t && t != head);
    cpu_sti();
    return keys;
}

class Protocol : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        char prog[] = "tovra", word[] = "-t"; // labels only: the text page needs no pictures
        char *argv[] = {prog, word, nullptr};
        read_option(2, argv);
        pc_timer_manual(true);
        kernel_run(1);
#if TOVRA_MAILBOX
        mbox_send(static_cast<uint32_t>(-1), 0); // the lock's first message, as main_loop sends it
#endif
        redraw_observer = record;
    }
    void SetUp() override {
        memset(state, 0, sizeof state);
        memset(granted, 0, sizeof granted);
        redraws.clear();
    }
    void set_states(Snapshot s) { memcpy(state, s.data(), sizeof state); }
};

TEST_F(Protocol, AHungryPhilosopherWithFreeNeighboursIsShownEatingAtOnce) {
    take_forks(2); // returns: the grant was given inside its own critical section
    ASSERT_EQ(redraws.size(), 1u);
    EXPECT_EQ(redraws[0], (Snapshot{0, 0, 2, 0, 0}));
    put_forks(2);
    EXPECT_EQ(redraws.back(), (Snapshot{0, 0, 0, 0, 0}));
}

TEST_F(Protocol, AHungryPhilosopherBesideAnEaterWaitsForTheEatersGrant) {
    set_states({0, 0, 2, 0, 0});
    task_create(hungry_once<1>, 0);
    tick(3);
    ASSERT_EQ(redraws.size(), 1u);
    EXPECT_EQ(redraws[0], (Snapshot{0, 1, 2, 0, 0}));
    tick(5);
    EXPECT_FALSE(granted[1]) << "blocked until a neighbour grants";
    put_forks(2);
    EXPECT_EQ(redraws.back(), (Snapshot{0, 2, 0, 0, 0}));
    tick(3);
    EXPECT_TRUE(granted[1]);
    put_forks(1);
}

TEST_F(Protocol, TheLeftNeighbourIsGrantedBeforeTheRight) {
    set_states({0, 0, 2, 0, 0});
    int32_t k1 = task_create(hungry_once<1>, 0);
    int32_t k3 = task_create(hungry_once<3>, 0);
    tick(6);
    ASSERT_EQ(redraws.size(), 2u);
    EXPECT_EQ(redraws[1], (Snapshot{0, 1, 2, 1, 0}));
    put_forks(2); // both may eat: 1 is 2's left neighbour, 3 its right
    EXPECT_EQ(redraws.back(), (Snapshot{0, 2, 0, 2, 0}));
    // Each grant wakes its waiter to the ring's tail: the first woken stands first.
    std::vector<uint32_t> ring = ring_keys();
    ASSERT_GE(ring.size(), 3u);
    EXPECT_EQ(ring[ring.size() - 2], static_cast<uint32_t>(k1));
    EXPECT_EQ(ring[ring.size() - 1], static_cast<uint32_t>(k3));
    tick(4);
    EXPECT_TRUE(granted[1]);
    EXPECT_TRUE(granted[3]);
    put_forks(1);
    put_forks(3);
}

TEST_F(Protocol, AHungryNeighbourWhoseOtherNeighbourEatsStaysHungry) {
    set_states({0, 0, 2, 0, 2});
    task_create(hungry_once<3>, 0);
    tick(3);
    put_forks(2);
    EXPECT_EQ(redraws.back(), (Snapshot{0, 0, 0, 1, 2}));
    tick(3);
    EXPECT_FALSE(granted[3]);
    put_forks(4); // 3 is 4's left neighbour
    EXPECT_EQ(redraws.back(), (Snapshot{0, 0, 0, 2, 0}));
    tick(3);
    EXPECT_TRUE(granted[3]);
    put_forks(3);
}

} // namespace
