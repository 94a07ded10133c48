#include "kassert.h"
#include "kinternal.h"
#include "trace.h"

// A counter's wait key. Addresses have 64 bits and keys 32, so no function of
// the address alone keeps every two counters apart. Only a counter that has
// waiters needs a key, though: such a counter holds a slot of this table for
// as long as any task waits on it, and its key is SEM_KEYS plus the slot.
// Every call on one counter meets the same key, and two counters with
// waiters at the same time never share one. The keys share their space with
// mailbox ids; this range lies far from the ids the system uses (-1, 0 to 4).
namespace {

constexpr uint32_t SEM_KEYS = 0x5E4D0000;
constexpr int SEM_SLOTS = 256; // each needs a blocked task of its own

struct Slot {
    const uint16_t *counter;
    uint32_t waiters; // blocked or woken and not yet back in sem_wait
};
Slot slots[SEM_SLOTS];
int slots_top = 0; // slots at or above are unused

int slot_of(const uint16_t *counter) {
    for (int s = 0; s < slots_top; ++s)
        if (slots[s].waiters && slots[s].counter == counter) return s;
    return -1;
}

int slot_hold(const uint16_t *counter) {
    int s = slot_of(counter);
    for (int i = 0; s < 0 && i < SEM_SLOTS; ++i)
        if (!slots[i].waiters) s = i;
    if (s < 0) kernel_panic("demasiados semaforos con tareas en espera", __FILE__, __LINE__);
    if (s >= slots_top) slots_top = s + 1;
    slots[s].counter = counter;
    ++slots[s].waiters;
    return s;
}

} // namespace

void sem_wait(uint16_t *counter) {
    cpu_cli();
    while (*counter == 0) {
        int s = slot_hold(counter);
        trace_sem_block(counter, SEM_KEYS + s);
        task_block(SEM_KEYS + s);
        --slots[s].waiters;
    }
    --*counter;
    trace_sem(TR_SEM_WAIT, counter);
    cpu_sti();
}

void sem_signal(uint16_t *counter) {
    cpu_cli();
    ++*counter;
    trace_sem(TR_SEM_SIGNAL, counter);
    int s = slot_of(counter);
    if (s >= 0) task_wake(SEM_KEYS + s);
    cpu_sti();
}
