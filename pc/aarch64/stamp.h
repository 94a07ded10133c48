// The CPU's cheapest clock: the generic timer's virtual counter, which runs
// at one fixed rate on every core and is read from user space in one
// instruction (the vDSO's clock_gettime reads it too, and converts).
#pragma once

#include <cstdint>

inline bool stamp_steady() { return true; }

inline uint64_t stamp_read() {
    uint64_t v;
    asm volatile("mrs %0, cntvct_el0" : "=r"(v));
    return v;
}

// The line at p asked for to be written (PRFM PSTL1KEEP).
inline bool line_claim_known() { return true; }

inline void line_claim(const void *p, bool) { __builtin_prefetch(p, 1, 3); }
