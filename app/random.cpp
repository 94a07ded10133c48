#include "random.h"

#include <atomic>
#include <ctime>

static std::atomic<uint32_t> seed_state{1};

void seed_random_with(uint16_t seed) { seed_state.store(seed, std::memory_order_relaxed); }

void seed_random() { seed_random_with(static_cast<uint16_t>(time(nullptr))); }

int16_t random_next() {
    // The classic linear congruential step; a compare-exchange makes each
    // draw one atomic step even when a tick switches tasks in the middle.
    uint32_t old = seed_state.load(std::memory_order_relaxed), next;
    do {
        next = old * 214013u + 2531011u;
    } while (!seed_state.compare_exchange_weak(old, next, std::memory_order_relaxed));
    return static_cast<int16_t>((next >> 16) & 0x7FFF);
}
