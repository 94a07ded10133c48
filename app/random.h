// The philosophers' pseudo-random generator. The C library's rand takes a
// lock, and a task preempted inside it would hang every other caller; this
// one is lock-free, so any task may be preempted anywhere in it.
#pragma once

#include <cstdint>

// Seeds the generator with the low 16 bits of the calendar time in seconds.
void seed_random();
void seed_random_with(uint16_t seed);
// 0 to 32767, never negative.
int16_t random_next();
