/*
 * Queues 32-bit values in mailboxes that exist only while they hold a message: a send creates a
 * missing mailbox, and the take that empties one deletes it. A send also wakes one task blocked
 * under the id, which then retries take. The mbox_ functions mask interrupts around this work.
 */
#include "kassert.h"
#include "kinternal.h"
#include "trace.h"

// Interrupts disabled in all three: the heap is used only here, masked.
void MailboxList::send(uint32_t id, uint32_t value) {
    KCALL_MASKED();
    // Allocated before the mailbox, so a failure here cannot leave an empty one in the list.
    Message *m = new (std::nothrow) Message(value);
    if (!m) {
        err = -2;
        return;
    }
    Mailbox *mb = find(id);
    if (!mb) {
        mb = new (std::nothrow) Mailbox;
        if (mb) {
            append(mb);
            mb->setkey(id);
            trace_mbox_life<TR_MBOX_CREATED>(id);
        }
    }
    // A mailbox just created counts 0, so only one already holding 1024 messages is refused as
    // full.
    if (!mb || mb->messages().count() >= MBOX_MAX) {
        err = -2;
        delete m;
        return;
    }
    mb->messages().append(m);
    task_wake(id);
}

// receive, inline in kernel.h, blocks until this finds a message.
bool MailboxList::take(uint32_t id, uint32_t &value) {
    KCALL_MASKED();
    Mailbox *mb = find(id);
    Message *m = mb ? mb->messages().first() : nullptr;
    if (!m) return false;
    value = m->getvalue();
    MessageList &q = mb->messages();
    q.remove(m);
    // A peek must never read a message that is gone.
    if (q.current() == m) q.setcurrent(q.first());
    delete m;
    if (!q.first()) {
        trace_mbox_life<TR_MBOX_DELETED>(id);
        remove(mb);
        delete mb;
    }
    return true;
}

uint32_t MailboxList::peek(uint32_t id) {
    KCALL_MASKED();
    Mailbox *mb = find(id);
    if (!mb) return 0;
    MessageList &q = mb->messages();
    Message *c = q.current();
    uint32_t value = c ? c->getvalue() : 0;
    Message *next = c ? c->getnext() : nullptr;
    // The cursor wraps to the oldest message: with 5 and 7 queued, successive peeks give 5, 7, 5.
    q.setcurrent(next ? next : q.first());
    return value;
}

void mbox_send(uint32_t id, uint32_t value) {
    KCALL_ANY();
    cpu_cli();
    mboxes.send(id, value);
    trace_mbox<TR_MBOX_SEND>(id, value);
    cpu_sti();
}

uint32_t mbox_peek(uint32_t id) {
    KCALL_ANY();
    cpu_cli();
    uint32_t v = mboxes.peek(id);
    trace_mbox<TR_MBOX_PEEK>(id, v);
    cpu_sti();
    return v;
}
