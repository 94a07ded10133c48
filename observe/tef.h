// The run as a trace in the Trace Event Format (JSON array form), which
// Perfetto's UI and chrome://tracing open: a track per task with its running
// slices, a track per philosopher with its states, instants for blocks and
// wakes, counters for semaphores, mailboxes and the ready ring.
#pragma once

#include <cstdio>
#include <map>
#include <string>

#include "observe.h"

class TefWriter : public Listener {
  public:
    explicit TefWriter(FILE *out);
    // Closes what is still open at the model's now, then the array.
    void end(const Model &m, const char *how);
    // The same closing for a file cut short after its last whole line: the
    // last event, and the array's end.
    std::string cut_closing(const Model &m, const char *how);

    void task_named(const Model &, const TaskView &) override;
    void run_began(const Model &, const TaskView &) override;
    void run_ended(const Model &, const TaskView &, uint8_t why, const Stamp &at) override;
    void woke(const Model &, uint32_t waker, uint32_t key, const TaskView *woken) override;
    void halted(const Model &, uint32_t task, bool scheduler, const Stamp &from) override;
    void sem_changed(const Model &, const SemView &, uint8_t kind, bool blocked) override;
    void mbox_changed(const Model &, const MboxView &, uint8_t kind, bool failed, bool blocked,
                      uint32_t value) override;
    void ring_changed(const Model &) override;
    void phil_changed(const Model &, int i, int16_t from, const Stamp &since) override;
    void neighbours_ate(const Model &, int i, int j) override;
    void deadlocked(const Model &, const Deadlock &) override;
    void lost(const Model &, uint32_t n) override;
    void marked(const Model &, uint64_t n) override;

    // For a replay (tef_replay.cpp): which program wrote the trace, first;
    // each record as the port gave it, after the model took it; a capture
    // of the screen taken after the records written so far.
    void header(const std::string &program, const char *version);
    void record(const Event &e, uint64_t ns);
    void capture(uint64_t ns, const std::string &file);

  private:
    // One event: begun, given its arguments, then written.
    void start(const char *ph, int pid, int tid, uint64_t ns, const std::string &name);
    void arg(const char *key, long long value);
    void arg(const char *key, const std::string &value);
    void write();
    void finale(const Model &m, const char *how);
    void meta(int pid, int tid, const char *what, const std::string &name, long long sort);
    void phil_track(int i);
    int track(const Model &m, uint32_t key);
    int caller(const Model &m);

    FILE *out;
    bool first = true;
    std::string line, args;
    bool phil_open[PHILS] = {};
    int16_t phil_shown[PHILS] = {};
    int16_t err_shown = 0;
    std::map<uint32_t, std::string> track_names;
};
