// The philosophers' states, shared by the protocol and the display.
#pragma once

#include <cstdint>

enum : int16_t { THINKING = 0, HUNGRY = 1, EATING = 2 };
constexpr int PHILOSOPHERS = 5;

// Written only under the philosophers' lock; read by draw_states.
extern int16_t state[PHILOSOPHERS];
