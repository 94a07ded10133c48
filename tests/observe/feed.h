// A test's model fed from the trace port: everything recorded since the last
// feed, which must fit one batch (a test drains at least that often).
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "machine.h"
#include "observe.h"

inline void feed(Model &m) {
    static std::vector<PcTraceEntry> batch(1 << 14);
    size_t n = pc_trace_drain(batch.data(), batch.size());
    ASSERT_LT(n, batch.size());
    Event e;
    for (size_t i = 0; i < n; i++)
        if (decode(batch[i], &e)) m.apply(e);
}
