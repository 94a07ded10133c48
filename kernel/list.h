// The kernel's lists: intrusive singly linked lists of keyed nodes, used as
// the ring of ready tasks, the queue of blocked tasks, the mailboxes and
// their message queues. Every operation expects interrupts disabled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "kassert.h"

// The base of every kernel object: where a failed operation leaves its code.
class KObject {
  public:
    int16_t err = 0; // -2 out of memory, -3 kernel not started; never reset
};

// Next serial key; each node constructed takes one, wrapping at 65536.
extern uint16_t serial;

// Who checks that list operations run with interrupts disabled: set by the
// kernel, which knows the interrupt flag; null where no flag exists.
extern bool (*list_guard)();

class Node : public KObject {
  public:
    Node();
    // Virtual so that a list deleting its nodes as plain nodes deletes each
    // whole record, whatever its kind.
    virtual ~Node() = default;
    Node(const Node &) = delete;
    Node &operator=(const Node &) = delete;

    uint32_t getkey() const { return key; }
    void setkey(uint32_t k) { key = k; }
    Node *getnext() const { return next; }
    void setnext(Node *n) { next = n; }

    // Nodes come only from new (std::nothrow): null when the heap is out,
    // and counted so that leaks show.
    static void *operator new(std::size_t size, const std::nothrow_t &) noexcept;
    // Sized, so that a released node goes back where its size belongs; the
    // virtual destructor hands over the size of the whole record.
    static void operator delete(void *p, std::size_t size) noexcept;
    static void operator delete(void *p, const std::nothrow_t &) noexcept;

  private:
    uint32_t key;
    Node *next = nullptr;
};

class List : public KObject {
  public:
    List() = default;
    ~List();
    List(const List &) = delete;
    List &operator=(const List &) = delete;

    Node *first() const { return head; }
    Node *current() const { return cursor; }
    void setcurrent(Node *n);
    // The caller sets n's next first: null for a plain list, the head (or n
    // itself when empty) for a ring.
    void append(Node *n);
    Node *remove(Node *n);
    Node *find(uint32_t k) const;
    // find that also gives the node before the one found (null for the
    // head), and remove once that node is known: a lookup and its removal
    // then walk the list once.
    Node *find(uint32_t k, Node *&pred) const;
    Node *unlink(Node *n, Node *pred);

    // The same where the caller knows the list's shape, without the tests
    // for the other one: what every task switch and wake does.
    Node *find_plain(uint32_t k, Node *&pred) const; // a plain list
    void unlink_plain(Node *n, Node *pred);          // a plain list; n after pred
    void ring_remove(Node *n);                       // n in the ring
    void ring_append(Node *n);                       // into a ring, just before its head

  private:
    Node *tail = nullptr;
    Node *head = nullptr;
    Node *cursor = nullptr;
};

// Inline: every kernel call and every switch goes through them.
#define LIST_MASKED() KASSERT(!list_guard || list_guard())

inline void List::setcurrent(Node *n) {
    LIST_MASKED();
    cursor = n;
}

inline void List::append(Node *n) {
    LIST_MASKED();
    if (tail) tail->setnext(n);
    tail = n;
    if (!head) head = n;
    if (!cursor) cursor = n;
}

inline Node *List::find(uint32_t k, Node *&pred) const {
    LIST_MASKED();
    pred = nullptr;
    for (Node *p = head; p;) {
        if (p->getkey() == k) return p;
        pred = p;
        p = p->getnext();
        if (p == head) p = nullptr; // a ring walked once
    }
    return nullptr;
}

inline Node *List::find(uint32_t k) const {
    Node *pred;
    return find(k, pred);
}

inline Node *List::remove(Node *n) {
    LIST_MASKED();
    Node *pred = nullptr;
    Node *p = head;
    while (p && p != n) {
        pred = p;
        p = p->getnext();
        if (p == head) p = nullptr;
    }
    if (!p) return nullptr;
    return unlink(n, pred);
}

// n is in the list, after pred (null when n is the head).
inline Node *List::unlink(Node *n, Node *pred) {
    LIST_MASKED();
    KASSERT(pred ? pred->getnext() == n : n == head);
    if (pred) {
        pred->setnext(n->getnext());
        if (!pred->getnext() || pred->getnext() == head) tail = pred;
    }
    if (n == head) {
        if (tail->getnext() == head) tail->setnext(n->getnext());
        head = n->getnext() == n ? nullptr : n->getnext();
    }
    if (!head) tail = cursor = nullptr;
    return n;
}

inline Node *List::find_plain(uint32_t k, Node *&pred) const {
    LIST_MASKED();
    pred = nullptr;
    for (Node *p = head; p; pred = p, p = p->getnext())
        if (p->getkey() == k) return p;
    return nullptr;
}

inline void List::unlink_plain(Node *n, Node *pred) {
    LIST_MASKED();
    KASSERT(pred ? pred->getnext() == n : n == head);
    Node *next = n->getnext();
    if (pred)
        pred->setnext(next);
    else
        head = next;
    if (!next) tail = pred;
    if (!head) cursor = nullptr;
}

// A ring's head follows its tail, so the head's predecessor needs no walk.
inline void List::ring_remove(Node *n) {
    LIST_MASKED();
    Node *next = n->getnext();
    if (next == n) {
        head = tail = cursor = nullptr;
        return;
    }
    Node *pred = tail;
    if (n != head)
        for (pred = head; pred->getnext() != n; pred = pred->getnext()) {
        }
    pred->setnext(next);
    if (n == head) head = next;
    if (n == tail) tail = pred;
}

inline void List::ring_append(Node *n) {
    n->setnext(head ? head : n);
    append(n);
}

// ---- Tasks
constexpr int16_t T_RUNNING = 1;
constexpr int16_t T_SLEEPING = 2;
constexpr int16_t T_BLOCKED = 3;
constexpr int16_t T_READY = 4;
constexpr int16_t T_DEAD = 5;

struct TCB {
    void *stack;    // lowest usable byte of the task's stack; null for the main task
    int16_t tstate; // T_RUNNING .. T_DEAD
    uint32_t wake;  // msclock value to pass, while sleeping
    void *savedsp;  // saved stack pointer while the task does not run
};

class Task final : public Node {
  public:
    explicit Task(const TCB &t) : block(t) {}
    TCB &tcb() { return block; }
    uint32_t getsavedkey() const { return savedkey; }
    void setsavedkey(uint32_t k) { savedkey = k; }
    Task *getnext() const { return static_cast<Task *>(Node::getnext()); }

  private:
    TCB block;
    uint32_t savedkey = 0;
};

using entry_t = void (*)(uint32_t arg);

class TaskList : public List {
  public:
    Task *first() const { return static_cast<Task *>(List::first()); }
    Task *current() const { return static_cast<Task *>(List::current()); }
    Task *find(uint32_t k) const { return static_cast<Task *>(List::find(k)); }
    Task *find_plain(uint32_t k, Node *&pred) const {
        return static_cast<Task *>(List::find_plain(k, pred));
    }
    Task *remove(Task *t) { return static_cast<Task *>(List::remove(t)); }
    void append_ready(Task *t) {
        append(t);
        t->tcb().tstate = T_READY;
    }

    // Kernel operations on the ready ring, defined with the kernel.
    int32_t adopt();
    int32_t create(entry_t entry, uint32_t arg);
};

// ---- Messages and mailboxes
class Message final : public Node {
  public:
    explicit Message(uint32_t v) : value(v) {}
    uint32_t getvalue() const { return value; }
    Message *getnext() const { return static_cast<Message *>(Node::getnext()); }

  private:
    uint32_t value;
};

class MessageList : public List {
  public:
    Message *first() const { return static_cast<Message *>(List::first()); }
    Message *current() const { return static_cast<Message *>(List::current()); }
    Message *remove(Message *m) { return static_cast<Message *>(List::remove(m)); }
    // Walks to a null next: for plain lists only.
    uint16_t count() const;
};

class Mailbox final : public Node {
  public:
    MessageList &messages() { return msgs; }

  private:
    MessageList msgs;
};

class MailboxList : public List {
  public:
    Mailbox *find(uint32_t id) const { return static_cast<Mailbox *>(List::find(id)); }
    Mailbox *remove(Mailbox *mb) { return static_cast<Mailbox *>(List::remove(mb)); }

    // Kernel operations on the mailboxes, defined with the kernel.
    void send(uint32_t id, uint32_t value);
    inline uint32_t receive(uint32_t id); // blocks while the mailbox has no message
    uint32_t peek(uint32_t id);
    // The oldest value of the mailbox, taken, if it has one.
    bool take(uint32_t id, uint32_t &value);
};

// Constructed before main in this order, destroyed after it in reverse.
extern TaskList readyq;
extern TaskList blockedq;
extern MailboxList mboxes;
