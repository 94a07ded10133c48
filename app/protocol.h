// The dining philosophers: the task body and the lock-and-grant protocol.
#pragma once

#include <cstdint>

// Task body: the argument's low 16 bits are the philosopher's index 0-4.
void philosopher(uint32_t arg);

void think();
void eat();
void take_forks(int16_t i);
void put_forks(int16_t i);
#if !TOVRA_FORKS
void try_eat(int16_t k); // lock held
#endif
// Tells the trace port which semaphores or mailboxes are the lock and the grants.
void tell_roles();

// Called at every redraw of a philosopher, inside the lock, when set. Lets
// tests check the protocol's invariant where the program shows it.
extern void (*redraw_observer)();
