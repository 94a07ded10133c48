/*
 * The philosophers' protocol over the kernel's semaphores or mailboxes.
 *
 *   spin -a -DMAILBOX=1 philosophers.pml    tovra_buzones
 *   spin -a -DMAILBOX=0 philosophers.pml    tovra_semaforos
 *   spin -a -DFORKS=1 philosophers.pml      tovra_ingenuo: forks as semaphores,
 *                                           left then right (deadlocks)
 *   spin -a -DFORKS=2 philosophers.pml      tovra_ordenado: the lower-numbered
 *                                           fork first (cannot deadlock)
 *
 * Checked: two neighbours never eat at once (at every redraw, inside the
 * lock, and in every reachable state); no grant or lock unit is ever given
 * twice, so no counter passes 1 and no mailbox nears its 1024 messages;
 * no state where every philosopher waits for good (invalid end states).
 *
 * What is abstracted away, and why that is sound here:
 * - Time. The pauses to think and to eat have any length, none included:
 *   spin may delay a process between any two steps. The one-tick round-robin
 *   schedule is one of the interleavings spin explores, so it needs no model.
 * - The kernel's masked stretches (CLI ... STI) are atomic steps. A task that
 *   blocks leaves the step at its block; once woken it is only ready, and
 *   when spin later picks it, it re-tests as part of the same masked call.
 * - blockedq is one FIFO per key: task_wake takes the first task under its
 *   key, so tasks under other keys never change who is woken. Keys are
 *   distinct in each build (ids -1..4, or six distinct addresses).
 * - A mailbox is only its message count: it exists exactly while the count
 *   is above 0, and every value is 0 and ignored.
 * - The screen: draw_states is the assertion it would show.
 * - main_loop's banner and keyboard touch nothing of the protocol; in the
 *   mailbox build it sends the first lock message at an arbitrary moment and
 *   then ends, so a state in which only it could move counts as a deadlock.
 *
 * FAULT plants a known error, for the tests that show the checks can fail:
 * 1 try_eat skips the left neighbour's test, 2 put_forks unlocks before its
 * state change, 3 a grant given before its philosopher waits is lost,
 * 4 a woken task goes on without looking at the counter again; in the fork
 * builds, 5 the forks are given back before the philosopher shows thinking.
 */

#ifndef MAILBOX
#define MAILBOX 0
#endif
#ifndef FAULT
#define FAULT 0
#endif
#ifndef FORKS
#define FORKS 0
#endif

#define N 5
#define LOCK N /* the key of mailbox -1, or of mutex; in the fork builds fork k's key is k */
#define THINKING 0
#define HUNGRY 1
#define EATING 2
#define LEFT(k) (((k) + N - 1) % N)
#define RIGHT(k) (((k) + 1) % N)

#define BOTH_EAT(j) (state[j] == EATING && state[RIGHT(j)] == EATING)
#define EXCLUSION !(BOTH_EAT(0) || BOTH_EAT(1) || BOTH_EAT(2) || BOTH_EAT(3) || BOTH_EAT(4))
#define ONCE(k) (units[k] <= 1)
#define SINGLE_UNITS (ONCE(0) && ONCE(1) && ONCE(2) && ONCE(3) && ONCE(4) && ONCE(LOCK))

byte state[N];
int units[N + 1]; /* semaphore counter, or messages queued in the mailbox */
chan waitq[N + 1] = [N] of { byte };
bool blocked[N];
byte woken; /* scratch inside one atomic step, 0 between steps */

/* Interrupts masked. The longest waiter under key becomes ready, no more. */
inline task_wake(key) {
    if
    :: nempty(waitq[key]) -> waitq[key]?woken; blocked[woken] = false; woken = 0
    :: empty(waitq[key]) -> skip
    fi
}

/* Interrupts masked. Returns, still masked, once woken and scheduled again. */
inline task_block(key, me) {
    waitq[key]!me;
    blocked[me] = true;
    !blocked[me]
}

/* sem_wait and mbox_receive alike: take a unit, or block and look again. */
inline take(key, me) {
    atomic {
        do
        :: units[key] != 0 -> units[key]--; break
        :: else ->
            task_block(key, me)
#if FAULT == 4
            break
#endif
        od
    }
}

#if MAILBOX
/* The 1024-message limit is modelled; the checks show it is never reached. */
inline give_masked(key) {
    if
    :: units[key] < 1024 -> units[key]++; task_wake(key)
    :: else -> skip
    fi
}
#else
inline give_masked(key) {
    units[key] = (units[key] + 1) % 65536;
    task_wake(key)
}
#endif

/* sem_signal and mbox_send alike: add a unit and wake one waiter. */
inline give(key) { d_step { give_masked(key) } }

inline lock(me) { take(LOCK, me) }
inline unlock() { give(LOCK) }
inline wait_grant(me) { take(me, me) }

#if FAULT == 3
inline grant(k) {
    d_step {
        if
        :: nempty(waitq[k]) -> give_masked(k)
        :: empty(waitq[k]) -> skip
        fi
    }
}
#else
inline grant(k) { give(k) }
#endif

inline draw_states() { assert(EXCLUSION) }

/* Lock held. Tested in this order, stopping at the first that fails. */
inline try_eat(k) {
    if
    :: state[k] == HUNGRY ->
        if
#if FAULT == 1
        :: true ->
#else
        :: state[LEFT(k)] != EATING ->
#endif
            if
            :: state[RIGHT(k)] != EATING ->
                state[k] = EATING;
                grant(k)
            :: else
            fi
        :: else
        fi
    :: else
    fi
}

#if FORKS
/* Fork k lies between philosophers k and k + 1: i's left fork is LEFT(i), his
 * right fork i. The lock guards the states and their drawing only; between
 * his forks a philosopher pauses, which is any delay here. */
inline set_shown(me, s) {
    lock(me);
    state[me] = s;
    draw_states();
    unlock()
}

proctype philosopher(byte i) {
    byte first = LEFT(i), second = i;
#if FORKS == 2
    if
    :: first > second -> first = i; second = LEFT(i)
    :: else
    fi
#endif
    do
    :: set_shown(i, HUNGRY);
        take(first, i);
        printf("filosofo %d toma el tenedor %d-%d y espera el %d-%d\n", i + 1, first + 1,
               RIGHT(first) + 1, second + 1, RIGHT(second) + 1);
        take(second, i);
        set_shown(i, EATING);
#if FAULT == 5
        give(second);
        give(first);
        set_shown(i, THINKING)
#else
        set_shown(i, THINKING);
        give(second);
        give(first)
#endif
    od
}
#else
proctype philosopher(byte i) {
    do
    :: lock(i);
        state[i] = HUNGRY;
        try_eat(i);
        draw_states();
        unlock();
        wait_grant(i);
        lock(i);
#if FAULT == 2
        unlock();
#endif
        state[i] = THINKING;
        try_eat(LEFT(i));
        try_eat(RIGHT(i));
        draw_states();
#if FAULT != 2
        unlock()
#endif
    od
}
#endif

#if MAILBOX
proctype main_loop() { give(LOCK) }
#endif

/* Fires in any reachable state that breaks an invariant. */
active proctype monitor() {
end:
    atomic { !(EXCLUSION && SINGLE_UNITS) -> assert(EXCLUSION && SINGLE_UNITS) }
}

init {
    atomic {
#if !MAILBOX
        units[LOCK] = 1;
#endif
#if FORKS
        units[0] = 1; units[1] = 1; units[2] = 1; units[3] = 1; units[4] = 1;
#endif
        run philosopher(0);
        run philosopher(1);
        run philosopher(2);
        run philosopher(3);
        run philosopher(4);
#if MAILBOX
        run main_loop()
#endif
    }
}

/*
 * Under weak fairness (pan -a -f -N name) progress holds and starve0 does not:
 * 1 and 4 can take turns so that one of them always eats and 0 stays hungry.
 */
ltl starve0 { [] (state[0] == HUNGRY -> <> (state[0] == EATING)) }
ltl progress { [] <> (state[0] == EATING || state[1] == EATING || state[2] == EATING ||
                      state[3] == EATING || state[4] == EATING) }
