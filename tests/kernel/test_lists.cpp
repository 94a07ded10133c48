// The kernel lists on their own: rings and plain lists, cursor, lookup,
// removal, counting, serial keys and the destructor.
#include "kalloc.h"
#include "list.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

// A node that reports its own deletion, so the destructor is judged by what
// it deleted rather than by a walk over memory it may have freed.
std::map<const void *, int> deletions;

struct Probe : Node {
    ~Probe() override { ++deletions[this]; }
};

enum Shape { PLAIN, RING };

// Appends n probes the way the kernel does: next null for a plain list, the
// head (or the node itself) for a ring. Keys are 0..n-1.
std::vector<Node *> build(List &l, Shape shape, int n) {
    std::vector<Node *> nodes;
    for (int i = 0; i < n; ++i) {
        Node *p = new (std::nothrow) Probe;
        p->setkey(i);
        if (shape == RING) p->setnext(l.first() ? l.first() : p);
        l.append(p);
        nodes.push_back(p);
    }
    return nodes;
}

// Keys from the head to the tail, and whether the tail closes a ring.
struct Walk {
    std::vector<uint32_t> keys;
    bool ring;
};

Walk walk(const List &l) {
    Walk w{{}, false};
    Node *p = l.first();
    for (int guard = 0; p && guard < 100; ++guard) {
        w.keys.push_back(p->getkey());
        p = p->getnext();
        if (p == l.first()) {
            w.ring = true;
            break;
        }
    }
    return w;
}

// Frees what a test left in a list without relying on the list.
void discard(std::vector<Node *> &nodes) {
    for (Node *n : nodes) delete n;
    nodes.clear();
}

TEST(Lists, EmptyListHasNothing) {
    List l;
    EXPECT_EQ(l.first(), nullptr);
    EXPECT_EQ(l.current(), nullptr);
    EXPECT_EQ(l.find(0), nullptr);
    EXPECT_EQ(l.err, 0);
}

TEST(Lists, RingOfOneIsHeadTailAndCursor) {
    List l;
    auto nodes = build(l, RING, 1);
    EXPECT_EQ(l.first(), nodes[0]);
    EXPECT_EQ(l.current(), nodes[0]);
    EXPECT_EQ(nodes[0]->getnext(), nodes[0]);
}

TEST(Lists, AppendKeepsRingClosedAndCursorOnFirst) {
    for (Shape shape : {PLAIN, RING}) {
        List l;
        auto nodes = build(l, shape, 3);
        Walk w = walk(l);
        EXPECT_EQ(w.keys, (std::vector<uint32_t>{0, 1, 2}));
        EXPECT_EQ(w.ring, shape == RING);
        EXPECT_EQ(nodes[2]->getnext(), shape == RING ? nodes[0] : nullptr);
        EXPECT_EQ(l.current(), nodes[0]);
    }
}

TEST(Lists, SetcurrentStoresAnyNodeOrNull) {
    List l;
    auto nodes = build(l, PLAIN, 2);
    l.setcurrent(nodes[1]);
    EXPECT_EQ(l.current(), nodes[1]);
    l.setcurrent(nullptr);
    EXPECT_EQ(l.current(), nullptr);
}

TEST(Lists, FindOnRingsAndPlainLists) {
    for (Shape shape : {PLAIN, RING}) {
        List l;
        auto nodes = build(l, shape, 3);
        for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(l.find(k), nodes[k]) << "key " << k;
        EXPECT_EQ(l.find(3), nullptr); // ends after one lap of the ring
        EXPECT_EQ(l.find(0xFFFFFFFFu), nullptr);
    }
}

TEST(Lists, FindComparesAllThirtyTwoBits) {
    List l;
    auto nodes = build(l, PLAIN, 1);
    nodes[0]->setkey(0x00010007u);
    EXPECT_EQ(l.find(7), nullptr);
    EXPECT_EQ(l.find(0x00010007u), nodes[0]);
}

TEST(Lists, FindReturnsTheDuplicateNearerTheHead) {
    List l;
    auto nodes = build(l, RING, 3);
    nodes[1]->setkey(5);
    nodes[2]->setkey(5);
    EXPECT_EQ(l.find(5), nodes[1]);
}

struct RemoveCase {
    Shape shape;
    int victim;                    // index among 0, 1, 2
    std::vector<uint32_t> remains; // keys head to tail afterwards
};

// Each case both ways: remove walking to the node, and find with its
// predecessor followed by unlink, which must leave the same list.
TEST(Lists, RemoveAtHeadMiddleAndTail) {
    const RemoveCase cases[] = {
        {PLAIN, 0, {1, 2}}, {PLAIN, 1, {0, 2}}, {PLAIN, 2, {0, 1}},
        {RING, 0, {1, 2}},  {RING, 1, {0, 2}},  {RING, 2, {0, 1}},
    };
    for (const RemoveCase &c : cases)
        for (bool by_find : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << (c.shape == RING ? "ring" : "plain") << ", "
                         << (by_find ? "find and unlink " : "remove ") << c.victim);
            List l;
            auto nodes = build(l, c.shape, 3);
            Node *victim = nodes[c.victim];
            Node *victim_next = victim->getnext();
            if (by_find) {
                Node *pred = nodes[2]; // never the right answer here
                ASSERT_EQ(l.find(uint32_t(c.victim), pred), victim);
                EXPECT_EQ(pred, c.victim ? nodes[c.victim - 1] : nullptr);
                EXPECT_EQ(l.unlink(victim, pred), victim);
            } else {
                EXPECT_EQ(l.remove(victim), victim);
            }
            EXPECT_EQ(victim->getnext(), victim_next); // its own link untouched
            Walk w = walk(l);
            EXPECT_EQ(w.keys, c.remains);
            EXPECT_EQ(w.ring, c.shape == RING);
            // The tail is right: a new node appended goes after the last survivor.
            Node *extra = new (std::nothrow) Probe;
            extra->setkey(9);
            extra->setnext(c.shape == RING ? l.first() : nullptr);
            l.append(extra);
            std::vector<uint32_t> grown = c.remains;
            grown.push_back(9);
            EXPECT_EQ(walk(l).keys, grown);
            delete victim;
        }
}

// The operations for a known shape against the general ones, on every list
// of one to four nodes, every victim and every cursor: the two lists must end
// alike, down to the tail (seen by one more append) and the cursor.
struct Seen {
    std::vector<uint32_t> keys;
    bool ring;
    int cursor; // index of the cursor's node, -1 for null
};

Seen seen(List &l, const std::vector<Node *> &nodes, Shape shape) {
    int cursor = -1;
    for (size_t i = 0; i < nodes.size(); ++i)
        if (l.current() == nodes[i]) cursor = int(i);
    Node *extra = new (std::nothrow) Probe;
    extra->setkey(9);
    extra->setnext(shape == RING ? (l.first() ? l.first() : extra) : nullptr);
    l.append(extra);
    Walk w = walk(l);
    return {w.keys, w.ring, cursor};
}

void expect_alike(const Seen &a, const Seen &b) {
    EXPECT_EQ(a.keys, b.keys);
    EXPECT_EQ(a.ring, b.ring);
    EXPECT_EQ(a.cursor, b.cursor);
}

TEST(Lists, ShapeKnownOperationsLeaveWhatTheGeneralOnesLeave) {
    for (Shape shape : {PLAIN, RING})
        for (int n = 1; n <= 4; ++n)
            for (int victim = 0; victim < n; ++victim)
                for (int cursor = 0; cursor < n; ++cursor) {
                    SCOPED_TRACE(testing::Message()
                                 << (shape == RING ? "ring" : "plain") << " of " << n << ", victim "
                                 << victim << ", cursor " << cursor);
                    List general, known;
                    auto g = build(general, shape, n), k = build(known, shape, n);
                    general.setcurrent(g[cursor]);
                    known.setcurrent(k[cursor]);
                    if (shape == PLAIN) {
                        Node *gp, *kp;
                        ASSERT_EQ(general.find(uint32_t(victim), gp), g[victim]);
                        ASSERT_EQ(known.find_plain(uint32_t(victim), kp), k[victim]);
                        EXPECT_EQ(kp, victim ? k[victim - 1] : nullptr);
                        general.unlink(g[victim], gp);
                        known.unlink_plain(k[victim], kp);
                    } else {
                        general.remove(g[victim]);
                        known.ring_remove(k[victim]);
                    }
                    expect_alike(seen(general, g, shape), seen(known, k, shape));
                    delete g[victim];
                    delete k[victim];
                }
}

TEST(Lists, FindPlainMissesWhatIsNotThere) {
    List l;
    Node *pred = nullptr;
    EXPECT_EQ(l.find_plain(0, pred), nullptr);
    build(l, PLAIN, 3);
    EXPECT_EQ(l.find_plain(3, pred), nullptr);
    EXPECT_EQ(l.find_plain(0x00010001u, pred), nullptr); // all 32 bits compared
}

TEST(Lists, RingAppendGoesJustBeforeTheHead) {
    for (int n = 0; n <= 3; ++n) {
        SCOPED_TRACE(testing::Message() << "ring of " << n);
        List general, known;
        auto g = build(general, RING, n), k = build(known, RING, n);
        Node *gn = new (std::nothrow) Probe, *kn = new (std::nothrow) Probe;
        gn->setkey(7);
        kn->setkey(7);
        gn->setnext(general.first() ? general.first() : gn);
        general.append(gn);
        known.ring_append(kn);
        EXPECT_TRUE(walk(known).ring); // a ring of one too
        g.push_back(gn);
        k.push_back(kn);
        expect_alike(seen(general, g, RING), seen(known, k, RING));
    }
}

TEST(Lists, RemovingTheOnlyNodeEmptiesTheList) {
    for (Shape shape : {PLAIN, RING}) {
        List l;
        auto nodes = build(l, shape, 1);
        EXPECT_EQ(l.remove(nodes[0]), nodes[0]);
        EXPECT_EQ(l.first(), nullptr);
        EXPECT_EQ(l.current(), nullptr);
        // With the tail cleared too, the next append starts afresh.
        auto again = build(l, shape, 1);
        EXPECT_EQ(walk(l).keys, std::vector<uint32_t>{0});
        discard(nodes);
    }
}

TEST(Lists, RemovingAStrangerChangesNothing) {
    for (Shape shape : {PLAIN, RING}) {
        List l, other;
        build(l, shape, 3);
        auto strangers = build(other, shape, 1);
        EXPECT_EQ(l.remove(strangers[0]), nullptr);
        EXPECT_EQ(walk(l).keys, (std::vector<uint32_t>{0, 1, 2}));
        EXPECT_EQ(walk(l).ring, shape == RING);
        List empty;
        EXPECT_EQ(empty.remove(strangers[0]), nullptr);
    }
}

TEST(Lists, RemoveLeavesTheCursorToTheCaller) {
    List l;
    auto nodes = build(l, RING, 3);
    l.setcurrent(nodes[1]);
    l.remove(nodes[1]);
    EXPECT_EQ(l.current(), nodes[1]);
    l.setcurrent(nodes[2]);
    delete nodes[1];
}

TEST(Lists, AppendReadyMakesTheTaskReady) {
    TaskList l;
    Task *t = new (std::nothrow) Task(TCB{nullptr, T_SLEEPING, 0, nullptr});
    t->setnext(t);
    l.append_ready(t);
    EXPECT_EQ(t->tcb().tstate, T_READY);
    EXPECT_EQ(l.current(), t);
}

TEST(Lists, CountMessages) {
    for (int n : {0, 1, 1024}) {
        MessageList q;
        for (int i = 0; i < n; ++i) q.append(new (std::nothrow) Message(i));
        EXPECT_EQ(q.count(), n);
    }
}

TEST(Lists, SerialKeysInOrderOfConstructionWrapAt65536) {
    const uint16_t starts[] = {0, 41, 65534, 65535};
    for (uint16_t start : starts) {
        serial = start;
        Message a(1), b(2);
        EXPECT_EQ(a.getkey(), start);
        EXPECT_EQ(b.getkey(), uint16_t(start + 1));
        EXPECT_EQ(serial, uint16_t(start + 2));
    }
}

TEST(Lists, FailedAllocationTakesNoSerial) {
    serial = 100;
    kernel_fail_allocs(1);
    EXPECT_EQ(new (std::nothrow) Message(1), nullptr);
    EXPECT_EQ(serial, 100);
    Message *m = new (std::nothrow) Message(1);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->getkey(), 100u);
    delete m;
}

TEST(Lists, DestructorDeletesEachNodeOnce) {
    for (Shape shape : {PLAIN, RING}) {
        for (int n : {1, 2, 3}) {
            deletions.clear();
            std::vector<Node *> nodes;
            {
                List l;
                nodes = build(l, shape, n);
            }
            ASSERT_EQ(deletions.size(), size_t(n));
            for (Node *p : nodes) EXPECT_EQ(deletions[p], 1);
        }
    }
}

TEST(Lists, DeletingAMailboxDeletesItsMessages) {
    int32_t before = kernel_live_nodes();
    Mailbox *mb = new (std::nothrow) Mailbox;
    for (int i = 0; i < 3; ++i) mb->messages().append(new (std::nothrow) Message(i));
    EXPECT_EQ(kernel_live_nodes(), before + 4);
    delete mb;
    EXPECT_EQ(kernel_live_nodes(), before);
}

} // namespace
