#include "list.h"

#include "kassert.h"

uint16_t serial = 0;
bool (*list_guard)() = nullptr;

// One translation unit, so the order of construction is the order written.
TaskList readyq;
TaskList blockedq;
MailboxList mboxes;

Node::Node() : key(serial) {
    LIST_MASKED();
    ++serial;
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

uint16_t MessageList::count() const {
    LIST_MASKED();
    uint16_t n = 0;
    for (Node *p = List::first(); p; p = p->getnext()) ++n;
    return n;
}
