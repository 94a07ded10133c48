// What the report draws of one philosopher or task: the last minutes in full
// (spans of states and moments), and the whole run in buckets that widen as
// it grows. Memory stays bounded however long the run.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

constexpr int LANE_STATES = 4;
constexpr uint32_t LANE_WINDOW_MS = 3 * 60 * 1000;

struct Span {
    int8_t state;
    uint32_t from, to; // msclock
};

class Summary {
  public:
    static constexpr int BUCKETS = 240;
    Summary() : ms(BUCKETS), marks(BUCKETS) {}
    void add(int state, uint32_t from, uint32_t to);
    void mark(uint32_t at);
    uint32_t width() const { return width_ms; } // ms per bucket
    const std::array<uint32_t, LANE_STATES> &bucket(int b) const { return ms[b]; }
    uint32_t marks_in(int b) const { return marks[b]; }
    // The ms in each state over [from, to), both multiples of width().
    std::array<uint32_t, LANE_STATES> share(uint32_t from, uint32_t to) const;

  private:
    void reach(uint32_t at); // widens the buckets until `at` falls in one
    uint32_t width_ms = 1000;
    std::vector<std::array<uint32_t, LANE_STATES>> ms;
    std::vector<uint32_t> marks;
};

class Lane {
  public:
    // In `state` from `at` on; -1 is no state (not yet, or no longer).
    void change(int state, uint32_t at);
    void mark(uint32_t at);
    int state() const { return now_state; }
    uint32_t since() const { return now_since; }
    const std::deque<Span> &spans() const { return closed; }
    const std::deque<uint32_t> &moments() const { return marks; }
    const Summary &summary() const { return whole; }

  private:
    void prune(uint32_t now);
    int now_state = -1;
    uint32_t now_since = 0;
    std::deque<Span> closed;
    std::deque<uint32_t> marks;
    Summary whole;
};
