#include "list.h"

#include "kassert.h"

uint16_t serial = 0;
bool (*list_guard)() = nullptr;

// One translation unit, so the order of construction is the order written.
TaskList readyq;
TaskList blockedq;
MailboxList mboxes;

#define LIST_MASKED() KASSERT(!list_guard || list_guard())

Node::Node() : key(serial) {
    LIST_MASKED();
    ++serial;
}

void List::setcurrent(Node *n) {
    LIST_MASKED();
    cursor = n;
}

void List::append(Node *n) {
    LIST_MASKED();
    if (tail) tail->setnext(n);
    tail = n;
    if (!head) head = n;
    if (!cursor) cursor = n;
}

Node *List::find(uint32_t k) const {
    LIST_MASKED();
    for (Node *p = head; p;) {
        if (p->getkey() == k) return p;
        p = p->getnext();
        if (p == head) p = nullptr; // a ring walked once
    }
    return nullptr;
}

Node *List::remove(Node *n) {
    LIST_MASKED();
    Node *pred = nullptr;
    Node *p = head;
    while (p && p != n) {
        pred = p;
        p = p->getnext();
        if (p == head) p = nullptr;
    }
    if (!p) return nullptr;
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

// Deletes a plain list to its end and a ring once around: the walk stops when
// the next it read is where it started.
List::~List() {
    Node *start = head;
    Node *next = nullptr;
    while (head && next != start) {
        next = head->getnext();
        delete head;
        head = next;
    }
}

void TaskList::append_ready(Task *t) {
    append(t);
    t->tcb().tstate = T_READY;
}

uint16_t MessageList::count() const {
    LIST_MASKED();
    uint16_t n = 0;
    for (Node *p = List::first(); p; p = p->getnext()) ++n;
    return n;
}
