// The philosophers' states, shared by the protocol and the display.
#pragma once

#include <cstdint>

enum : int16_t { THINKING = 0, HUNGRY = 1, EATING = 2 };
constexpr int PHILOSOPHERS = 5;

// Written only under the philosophers' lock; read by draw_states.
extern int16_t state[PHILOSOPHERS];

// The fork builds: which of his forks each philosopher holds, FORK_LEFT and
// FORK_RIGHT, as he last showed it; written and read as `state` is. Fork k
// lies between philosophers k and k + 1: philosopher i's left fork is fork
// i - 1, his right fork fork i. Always 0 in the other builds, whose forks
// follow from the states.
enum : uint8_t { FORK_LEFT = 1, FORK_RIGHT = 2 };
extern uint8_t holding[PHILOSOPHERS];
