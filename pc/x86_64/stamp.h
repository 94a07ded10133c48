// The CPU's cheapest clock: the time stamp counter, where it runs at one rate
// whatever the core's speed and sleep state (invariant TSC).
#pragma once

#include <cpuid.h>
#include <cstdint>
#include <x86intrin.h>

inline bool stamp_steady() {
    unsigned a, b, c, d;
    if (!__get_cpuid(0x80000007, &a, &b, &c, &d)) return false;
    return (d >> 8) & 1;
}

inline uint64_t stamp_read() { return __rdtsc(); }

// The line at p asked for to be written (PREFETCHW), where the processor
// has it; a plain prefetch elsewhere.
inline bool line_claim_known() {
    unsigned a, b, c, d;
    if (!__get_cpuid(0x80000001, &a, &b, &c, &d)) return false;
    return (c >> 8) & 1;
}

inline void line_claim(const void *p, bool known) {
    if (known)
        asm volatile("prefetchw %0" ::"m"(*static_cast<const char *>(p)));
    else
        __builtin_prefetch(p, 1, 3);
}
