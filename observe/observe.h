// Seeing the kernel at work: the records of the virtual PC's trace port read
// back into what they describe (a model of the kernel and the philosophers),
// and from it a trace in the Trace Event Format and a report of the run.
// Above the kernel and the virtual PC; the system never includes this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "app_events.h"
#include "machine.h"
#include "trace.h"

// ---- One record as the port gave it.
struct Event {
    TraceRecord r;
    uint64_t host_ns; // CLOCK_MONOTONIC
    uint32_t dropped; // records lost just before this one
};
// False when the entry is not a record of this format.
bool decode(const PcTraceEntry &entry, Event *out);
// One line for people and tests: "switch 1->2 duerme 1100", "tick", ...
std::string describe(const Event &e);

// When something happened: host nanoseconds since the first record, and
// msclock, the kernel's own clock.
struct Stamp {
    uint64_t ns = 0;
    uint32_t ms = 0;
};

// ---- What the records describe.
enum class TaskState : uint8_t { READY, RUNNING, SLEEPING, BLOCKED, DEAD };
// Why a run ended, besides the kernel's TraceWhy: the record ended, or the
// switch was among the records lost.
constexpr uint8_t WHY_END = 0, WHY_LOST = 0xFF;
enum : int16_t { PHIL_THINKING = 0, PHIL_HUNGRY = 1, PHIL_EATING = 2 };
constexpr int PHILS = 5;

struct TaskView {
    uint32_t key = 0;
    bool adopted = false; // the program's own task
    int16_t phil = -1;    // the philosopher it is, when the demonstration said so
    TaskState state = TaskState::READY;
    uint32_t wake = 0;            // while sleeping: the msclock it waits to pass
    uint32_t wait_key = 0;        // while blocked
    bool blocked_in_call = false; // blocked since its last kernel call returned
    uint64_t runs = 0;            // times it was switched in
};

struct SemView {
    uint64_t addr = 0;
    uint8_t role = 0;
    int16_t phil = -1; // a grant's philosopher, or a fork's number
    // A lock or a fork, a semaphore of value 1 used as a lock: the task whose
    // wait took it, until its signal.
    uint32_t holder = TRACE_NOBODY;
    uint16_t value = 0;
    bool value_known = false;
    uint64_t waits = 0, signals = 0, blocked_waits = 0;
    uint16_t max = 0;
};

struct MboxView {
    uint32_t id = 0;
    uint8_t role = 0;
    int16_t phil = -1;
    uint32_t length = 0;
    uint64_t sends = 0, failed = 0, receives = 0, peeks = 0;
    uint32_t max = 0;
};

struct PhilView {
    int16_t state = PHIL_THINKING; // all think when the program starts
    Stamp since;
    uint32_t task = TRACE_NOBODY;
    uint64_t meals = 0;
    uint64_t ms_in[3] = {}; // thinking, hungry, eating, up to `since`
    uint64_t hungers = 0, hunger_total = 0;
    uint32_t hunger_max = 0;
    std::vector<uint32_t> hunger_ms; // each wait from hungry to eating, in order
};

// A deadlock: blocked tasks whose waits close a cycle, each waiting on a
// lock that the next one holds; or, with no cycle, every philosopher blocked
// and nobody asleep who could wake one.
struct DeadlockStep {
    uint32_t task = TRACE_NOBODY;
    uint32_t wait_key = 0;
    uint64_t waits_for = 0;         // the semaphore's address, 0 when not a lock
    uint32_t holder = TRACE_NOBODY; // who holds it: the next step's task
    std::vector<uint64_t> holds;    // the locks this task holds
};
struct Deadlock {
    bool found = false;
    bool cycle = false; // false: all blocked, none can be woken, no cycle
    Stamp at;
    std::vector<DeadlockStep> steps; // a cycle from its lowest philosopher
};

class Model;

// Told of each change as the model makes it; every stamp is the model's now
// unless a method says otherwise.
class Listener {
  public:
    virtual ~Listener() = default;
    virtual void ticked(const Model &) {} // a hardware tick; now is its stamp
    virtual void task_appeared(const Model &, const TaskView &) {}
    virtual void task_named(const Model &, const TaskView &) {}
    virtual void run_began(const Model &, const TaskView &) {}
    // `at` is when it stopped running; its state says what it went to.
    virtual void run_ended(const Model &, const TaskView &, uint8_t /*why*/, const Stamp & /*at*/) {
    }
    virtual void woke(const Model &, uint32_t /*waker*/, uint32_t /*key*/,
                      const TaskView * /*woken*/) {}
    // The processor halted from `from` to now: in a task (halt) or in the
    // scheduler, with no task ready.
    virtual void halted(const Model &, uint32_t /*task*/, bool /*scheduler*/,
                        const Stamp & /*from*/) {}
    virtual void sem_changed(const Model &, const SemView &, uint8_t /*kind*/, bool /*blocked*/) {}
    // failed: a send that queued nothing; blocked: a receive that waited.
    virtual void mbox_changed(const Model &, const MboxView &, uint8_t /*kind*/, bool /*failed*/,
                              bool /*blocked*/, uint32_t /*value*/) {}
    virtual void ring_changed(const Model &) {}
    virtual void phil_changed(const Model &, int /*i*/, int16_t /*from*/, const Stamp & /*since*/) {
    }
    virtual void neighbours_ate(const Model &, int /*i*/, int /*j*/) {}
    virtual void deadlocked(const Model &, const Deadlock &) {}
    virtual void lost(const Model &, uint32_t /*n*/) {}
    virtual void marked(const Model &, uint64_t /*n*/) {}
    // What the screen showed besides the states: its texts, which display, the banner.
    virtual void shown(const Model &, const TraceRecord &) {}
    virtual void finished(const Model &) {}
};

class Model {
  public:
    void listen(Listener *l) { listeners.push_back(l); }
    void apply(const Event &e);
    // The run is over: what still runs or halts is closed at now, and each
    // philosopher's ms_in counts its last state up to now. Once.
    void finish();

    Stamp now() const { return stamp; }
    const std::map<uint32_t, TaskView> &tasks() const { return task_map; }
    const TaskView *task(uint32_t key) const;
    const std::vector<uint32_t> &ring() const { return ready; }      // readyq from its head
    const std::vector<uint32_t> &blocked() const { return waiting; } // blockedq from its head
    uint32_t running() const { return run; }                         // TRACE_NOBODY while none runs
    bool halted() const { return halt; }
    size_t runnable() const; // tasks of the ring ready or running
    const std::map<uint64_t, SemView> &sems() const { return sem_map; }
    const std::map<uint32_t, MboxView> &mboxes() const { return mbox_map; }
    int16_t mbox_err() const { return mboxes_err; }
    // The semaphore whose waiters block under key, if one was seen to.
    const SemView *sem_of_key(uint32_t key) const;
    const PhilView &phil(int i) const { return phils[i]; }
    int fork_holder(int k) const { return forks[k]; } // fork k lies between philosophers k and k+1
    bool phils_seen() const { return phil_seen; }
    // The forks are semaphores of their own (the fork builds), not the states.
    bool fork_sems() const { return forks_are_sems; }
    const Deadlock &deadlock() const { return stuck; }

    uint64_t records = 0, lost = 0, ticks = 0, switches = 0, unknown = 0;
    size_t max_ring = 0, max_runnable = 0;
    // msclock time with 0, 1, 2, ... philosophers eating at once, up to now
    // once finished.
    uint64_t ms_with_eating[PHILS + 1] = {};
    bool broken = false; // two neighbours ate at once
    int broken_pair[2] = {-1, -1};
    Stamp broken_at;

  private:
    TaskView &task_at(uint32_t key);
    SemView &sem_at(uint64_t addr);
    MboxView &mbox_at(uint32_t id);
    void end_halt();
    void on_switch(const TraceRecord &r);
    void leave(TaskView &t, uint8_t why, uint64_t arg, const Stamp &at);
    void on_wake(const TraceRecord &r);
    void on_created(const TraceRecord &r);
    void on_idle(const TraceRecord &r);
    void on_sem(const TraceRecord &r);
    void on_mbox(const TraceRecord &r);
    void on_phil(int i, int16_t to);
    void on_role(const TraceRecord &r);
    void resync(uint16_t task);
    void ring_check();
    void hold(SemView &s, const TraceRecord &r);
    void deadlock_check(uint32_t blocked);
    void count_eating();

    std::vector<Listener *> listeners;
    bool have_origin = false;
    uint64_t origin = 0;
    Stamp stamp;
    std::map<uint32_t, TaskView> task_map;
    std::vector<uint32_t> ready, waiting;
    uint32_t run = TRACE_NOBODY;
    bool halt = false, halt_in_scheduler = false;
    uint32_t halt_task = TRACE_NOBODY;
    Stamp halt_from;
    uint32_t stopped = TRACE_NOBODY; // left running before the scheduler idled
    Stamp stopped_at;
    std::map<uint64_t, SemView> sem_map;
    std::map<uint32_t, uint64_t> sem_keys;
    std::map<uint32_t, MboxView> mbox_map;
    int16_t mboxes_err = 0;
    PhilView phils[PHILS];
    int forks[PHILS] = {-1, -1, -1, -1, -1};
    bool phil_seen = false, forks_are_sems = false;
    uint32_t eating_since = 0;
    Deadlock stuck;
    size_t last_ring = 0, last_runnable = 0;
};

// ---- Names, in Spanish, as the program's own texts.
std::string task_name(const TaskView &t);
std::string sem_name(const SemView &s);             // "mutex", "filosofo 3", or its address
std::string mbox_name(const MboxView &m);           // "-1 (mutex)", "3 (filosofo 4)", or its id
std::string key_name(const Model &m, uint32_t key); // "semáforo mutex", "buzón 2 (filosofo 3)"
const char *phil_state_name(int16_t state);         // "pensando", "hambriento", "comiendo"
const char *why_name(uint8_t why);
const char *why_word(uint8_t why); // the same, one word, for a record's line
std::string fork_name(int k);      // "tenedor 1-2": fork k, between philosophers k and k + 1
// "1 → 2 → 3 → 4 → 5 → 1": who waits for whom, by philosopher where known.
std::string deadlock_cycle(const Model &m, const Deadlock &d);
// "filosofo 1 tiene tenedor 5-1 y espera tenedor 1-2, que tiene filosofo 2"
std::string deadlock_step(const Model &m, const DeadlockStep &s);
// One line: "interbloqueo: ..." or "todos bloqueados: ...".
std::string deadlock_title(const Deadlock &d);

// ---- Recording a run: the files named (either may be null) are written by a
// thread of this module from the trace port's records; with `panel`, the
// front end's live panel is filled from them too. False, with a Spanish
// message on the standard error, when there is nothing to do: neither file
// can be written and no panel is wanted.
bool observe_start(const char *trace_path, const char *report_path, bool panel = false);
// The settings TOVRA_TRACE and TOVRA_REPORT, relative to where the program
// started; recorded for the panel alone where the front end may show it.
void observe_start_from_environment();
// A capture of the screen was saved in `file` (any thread): the trace marks
// it after the records written so far.
void observe_captured(const char *file);
// Returns once every record written so far has been read (false after a minute).
bool observe_sync();
// Finishes both files and returns when they are complete, or after a few
// seconds; sig is 0 at a normal end, else the signal that ends the run.
// Async-signal-safe.
void observe_end(int sig);
