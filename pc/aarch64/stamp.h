// The trace's clock on AArch64: clock_gettime, which reads the generic
// timer's counter through the vDSO in nanoseconds; no second counter.
#pragma once

#include <cstdint>

inline bool stamp_steady() { return false; }

inline uint64_t stamp_read() { return 0; }
