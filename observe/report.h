// The run as one self-contained page in Spanish: the philosophers' states
// over time in the text display's colours with the tasks under them, the
// figures of each philosopher, of the kernel, of the semaphores and the
// mailboxes, and whether two neighbours ever ate at once.
#pragma once

#include <cstdio>
#include <map>
#include <string>

#include "observe.h"
#include "timeline.h"

// A task's lane: ready or running, sleeping, blocked.
enum : int8_t { LANE_READY = 0, LANE_SLEEPING = 1, LANE_BLOCKED = 2 };

class Report : public Listener {
  public:
    Report();
    void task_appeared(const Model &, const TaskView &) override;
    void run_began(const Model &, const TaskView &) override;
    void run_ended(const Model &, const TaskView &, uint8_t why, const Stamp &at) override;
    void woke(const Model &, uint32_t waker, uint32_t key, const TaskView *woken) override;
    void halted(const Model &, uint32_t task, bool scheduler, const Stamp &from) override;
    void phil_changed(const Model &, int i, int16_t from, const Stamp &since) override;
    void finished(const Model &) override;

    // After the model has finished. `how` says how the run ended.
    void write(FILE *out, const Model &m, const std::string &program, const std::string &how) const;

    const Lane &phil_lane(int i) const { return phils[i]; }
    const std::map<uint32_t, Lane> &task_lanes() const { return tasks; }
    uint64_t halted_ns() const { return halt_ns; }

  private:
    Lane phils[PHILS];
    std::map<uint32_t, Lane> tasks;
    uint64_t halt_ns = 0;
};
