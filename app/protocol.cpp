#include "protocol.h"

#include "app_events.h"
#include "build.h"
#include "display.h"
#include "kernel.h"
#include "random.h"
#include "settings.h"
#include "state.h"

int16_t state[PHILOSOPHERS] = {};
uint8_t holding[PHILOSOPHERS] = {};
void (*redraw_observer)() = nullptr;

// The four steps in which the two builds of the grants differ.
#if TOVRA_FORKS
uint16_t mutex = 1; // guards state, holding and the drawing; never the forks
uint16_t forksem[PHILOSOPHERS] = {1, 1, 1, 1, 1};

static void lock() { sem_wait(&mutex); }
static void unlock() { sem_signal(&mutex); }
#elif TOVRA_MAILBOX
static const int32_t LOCK_MBOX = -1; // holds one message while the lock is free

static void lock() { mbox_receive(static_cast<uint32_t>(LOCK_MBOX)); }
static void unlock() { mbox_send(static_cast<uint32_t>(LOCK_MBOX), 0); }
static void grant(int16_t k) { mbox_send(static_cast<uint32_t>(static_cast<int32_t>(k)), 0); }
static void wait_grant(int16_t i) { mbox_receive(static_cast<uint32_t>(static_cast<int32_t>(i))); }
#else
uint16_t mutex = 1; // initialised data: no code sets it
// Starting at zero makes wait_grant block until try_eat has signalled.
uint16_t philsem[PHILOSOPHERS] = {};

static void lock() { sem_wait(&mutex); }
static void unlock() { sem_signal(&mutex); }
static void grant(int16_t k) { sem_signal(&philsem[k]); }
static void wait_grant(int16_t i) { sem_wait(&philsem[i]); }
#endif

// Every change is also reported to the trace port, where one listens.
static void set_state(int16_t i, int16_t s) {
    state[i] = s;
    trace_phil(i, s);
}

static int16_t left(int16_t i) { return i == 0 ? PHILOSOPHERS - 1 : i - 1; }
#if !TOVRA_FORKS
static int16_t right(int16_t i) { return i == PHILOSOPHERS - 1 ? 0 : i + 1; }
#endif

static void redraw() {
    draw_states();
    if (redraw_observer) redraw_observer();
}

void think() { task_sleep(static_cast<uint32_t>(random_next() % 4000 + 500)); }
void eat() { task_sleep(static_cast<uint32_t>(random_next() % 2000 + 500)); }

#if TOVRA_FORKS
// Between his two forks a philosopher pauses, fork in hand, for as long as
// a meal: his neighbours can take theirs meanwhile, so that the deadlock
// tovra_ingenuo allows comes within minutes of a run at the normal speed (a
// median of about three; with one tick it took hours; the README has the
// figures of scripts/deadlock_times.py).
static const uint32_t BETWEEN_FORKS_MS = 1500;

static int16_t left_fork(int16_t i) { return left(i); }
static int16_t right_fork(int16_t i) { return i; }

// The order in which philosopher i takes his forks, as the bit of holding
// each one sets: left then right, or the lower-numbered first.
struct ForkOrder {
    int16_t first, second;
    uint8_t first_bit, second_bit;
};
static ForkOrder fork_order(int16_t i) {
    ForkOrder o{left_fork(i), right_fork(i), FORK_LEFT, FORK_RIGHT};
#if TOVRA_FORKS == 2
    if (o.first > o.second) o = {o.second, o.first, FORK_RIGHT, FORK_LEFT};
#endif
    return o;
}

static void show(int16_t i, int16_t s, uint8_t held) {
    lock();
    holding[i] = held;
    if (state[i] != s) set_state(i, s);
    redraw();
    unlock();
}

void take_forks(int16_t i) {
    ForkOrder o = fork_order(i);
    show(i, HUNGRY, 0);
    sem_wait(&forksem[o.first]);
    show(i, HUNGRY, o.first_bit);
    task_sleep(BETWEEN_FORKS_MS);
    sem_wait(&forksem[o.second]);
    show(i, EATING, FORK_LEFT | FORK_RIGHT);
}

// Shown thinking before either fork is given back, so that no redraw shows a
// neighbour eating with a fork this one is still shown with.
void put_forks(int16_t i) {
    ForkOrder o = fork_order(i);
    show(i, THINKING, 0);
    sem_signal(&forksem[o.second]);
    sem_signal(&forksem[o.first]);
}
#else
void try_eat(int16_t k) {
    if (state[k] == HUNGRY && state[left(k)] != EATING && state[right(k)] != EATING) {
        set_state(k, EATING);
        grant(k);
    }
}

void take_forks(int16_t i) {
    lock();
    set_state(i, HUNGRY);
    try_eat(i);
    redraw();
    // The lock must go before the wait, or no neighbour could enter put_forks to give the grant.
    unlock();
    wait_grant(i); // at once when try_eat granted it above
}

void put_forks(int16_t i) {
    lock();
    set_state(i, THINKING);
    try_eat(left(i));
    try_eat(right(i));
    redraw();
    unlock();
}

#endif

void tell_roles() {
#if TOVRA_FORKS
    trace_role_sem(&mutex, TRACE_ROLE_LOCK, -1);
    for (int16_t k = 0; k < PHILOSOPHERS; k++) trace_role_sem(&forksem[k], TRACE_ROLE_FORK, k);
#elif TOVRA_MAILBOX
    trace_role(TRACE_OBJ_MBOX, static_cast<uint32_t>(LOCK_MBOX), TRACE_ROLE_LOCK, -1);
    for (int16_t i = 0; i < PHILOSOPHERS; i++)
        trace_role(TRACE_OBJ_MBOX, static_cast<uint32_t>(int32_t{i}), TRACE_ROLE_GRANT, i);
#else
    trace_role_sem(&mutex, TRACE_ROLE_LOCK, -1);
    for (int16_t i = 0; i < PHILOSOPHERS; i++) trace_role_sem(&philsem[i], TRACE_ROLE_GRANT, i);
#endif
}

void philosopher(uint32_t arg) {
    int16_t i = static_cast<int16_t>(arg);
    if (textmode) {
        draw_caption(i);
        trace_drawn(TRACE_DRAWN_CAPTION, i);
    }
    for (;;) {
        think();
        take_forks(i);
        eat();
        put_forks(i);
    }
}
