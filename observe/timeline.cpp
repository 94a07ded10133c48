/*
 * Keeps two records of each lane: recent spans and moments in full, and totals for the whole run.
 * A state is recorded only when Lane::change closes it, so the one still open is in neither
 * record. Times are expected in rising order, since pruning looks only at the front of each queue.
 */
#include "timeline.h"

#include <algorithm>

// At width 1000 the buckets end at 240000, so that time doubles the width and lands in bucket 120.
// Merging in place works because bucket b is written after its sources, 2b and 2b + 1, are read.
void Summary::reach(uint32_t at) {
    while (at / width_ms >= uint32_t(BUCKETS)) {
        // Pairs of buckets merge into one of twice the width.
        for (int b = 0; b < BUCKETS / 2; ++b) {
            for (int s = 0; s < LANE_STATES; ++s) ms[b][s] = ms[2 * b][s] + ms[2 * b + 1][s];
            marks[b] = marks[2 * b] + marks[2 * b + 1];
        }
        for (int b = BUCKETS / 2; b < BUCKETS; ++b) {
            ms[b].fill(0);
            marks[b] = 0;
        }
        width_ms *= 2;
    }
}

void Summary::add(int state, uint32_t from, uint32_t to) {
    if (state < 0 || state >= LANE_STATES || to <= from) return;
    // The end is exclusive, so a span ending exactly at the last bucket's edge forces no widening.
    reach(to - 1);
    while (from < to) {
        uint32_t b = from / width_ms;
        // Splits at bucket edges: at width 1000, 1500 to 3200 adds 500, 1000 and 200.
        uint32_t end = std::min(to, (b + 1) * width_ms);
        ms[b][state] += end - from;
        from = end;
    }
}

void Summary::mark(uint32_t at) {
    reach(at);
    ++marks[at / width_ms];
}

void Lane::change(int state, uint32_t at) {
    // Repeating the current state keeps its original start.
    if (state == now_state) return;
    if (now_state >= 0 && at > now_since) {
        closed.push_back(Span{int8_t(now_state), now_since, at});
        whole.add(now_state, now_since, at);
    }
    now_state = state;
    now_since = at;
    prune(at);
}

void Lane::mark(uint32_t at) {
    marks.push_back(at);
    whole.mark(at);
    prune(at);
}

void Lane::prune(uint32_t now) {
    // Avoids unsigned wrap early in the run. A span that straddles the limit is kept whole.
    uint32_t keep = now > LANE_WINDOW_MS ? now - LANE_WINDOW_MS : 0;
    while (!closed.empty() && closed.front().to < keep) closed.pop_front();
    while (!marks.empty() && marks.front() < keep) marks.pop_front();
}

std::array<uint32_t, LANE_STATES> Summary::share(uint32_t from, uint32_t to) const {
    std::array<uint32_t, LANE_STATES> sum{};
    // The 64-bit index keeps the product from wrapping at large widths.
    for (uint64_t b = from / width_ms; b < BUCKETS && b * width_ms < to; ++b)
        for (int s = 0; s < LANE_STATES; ++s) sum[s] += ms[b][s];
    return sum;
}
