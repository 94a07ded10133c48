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
//
// A counter's slot is found from its address without a scan: the table is
// open-addressed from a slot drawn from the address, and a run of used slots
// leads from there to the counter's. A slot is free (no counter), held (a
// counter with waiters) or left (a counter whose waiters are gone). A left
// slot keeps its counter, so that a counter waited on again and again finds
// its slot at once; it is taken over by the next counter that needs one, and
// while the table is crowded it becomes free as soon as no run needs it. A
// held slot never moves, since its index is the key its waiters carry.
namespace {

constexpr uint32_t SEM_KEYS = 0x5E4D0000;
constexpr int SEM_BITS = 8;
constexpr int SEM_SLOTS = 1 << SEM_BITS; // each held one needs a blocked task of its own

struct Slot {
    const uint16_t *counter;
    uint32_t waiters; // blocked or woken and not yet back in sem_wait
};
// Written by sem_wait's block and its return, and read by sem_signal's wake,
// all with interrupts disabled.
Slot slots[SEM_SLOTS];
int used = 0; // slots with a counter, held or left

int home(const uint16_t *counter) {
    // Counters are 2-byte aligned; folding the next bits in keeps the ones
    // of an array, and those a page apart, in slots of their own.
    uintptr_t a = uintptr_t(counter) >> 1;
    return int((a ^ a >> SEM_BITS ^ a >> (2 * SEM_BITS)) & (SEM_SLOTS - 1));
}
int after(int s) { return (s + 1) & (SEM_SLOTS - 1); }
int before(int s) { return (s - 1) & (SEM_SLOTS - 1); }

// The counter's slot, held or left, or -1 when the run from its home ends
// without it. A counter has at most one slot that the run reaches.
int slot_of(const uint16_t *counter) {
    int s = home(counter);
    if (slots[s].counter == counter) return s; // nearly always
    for (int n = 0; n < SEM_SLOTS && slots[s].counter; ++n, s = after(s))
        if (slots[s].counter == counter) return s;
    return -1;
}

// A new slot for the counter: the first from its home that is not held.
int slot_take(const uint16_t *counter) {
    int s = home(counter);
    for (int n = 0; n < SEM_SLOTS; ++n, s = after(s)) {
        if (slots[s].waiters) continue;
        if (!slots[s].counter) ++used;
        slots[s].counter = counter;
        return s;
    }
    kernel_panic("demasiados semaforos con tareas en espera", __FILE__, __LINE__);
}

// A left slot followed by a free one ends no run that a held slot needs, and
// the left slots just before it then end none either.
void free_left_slots(int s) {
    if (slots[after(s)].counter) return;
    for (; slots[s].counter && !slots[s].waiters; s = before(s)) {
        slots[s].counter = nullptr;
        --used;
    }
}

// Apart, so that the usual wake in sem_wake makes no call and saves nothing.
[[gnu::noinline, gnu::cold]] void wake_recorded(uint32_t key) { task_wake(key); }

} // namespace

int sem_held = 0;

uint32_t sem_hold(const uint16_t *counter) {
    KCALL_MASKED();
    int s = slot_of(counter);
    if (s < 0) s = slot_take(counter);
    if (slots[s].waiters++ == 0) ++sem_held;
    return SEM_KEYS + uint32_t(s);
}

void sem_release(uint32_t key) {
    KCALL_MASKED();
    int s = int(key - SEM_KEYS);
    if (--slots[s].waiters) return;
    --sem_held;
    if (used > SEM_SLOTS / 2) free_left_slots(s);
}

void sem_wake(const uint16_t *counter) {
    KCALL_MASKED();
    int s = slot_of(counter);
    if (s < 0 || !slots[s].waiters) return;
    uint32_t key = SEM_KEYS + uint32_t(s);
    if (trace_wanted()) return wake_recorded(key);
    wake_key<false>(key);
}
