// The kernel and the philosophers as the records tell them, change by change.
// The ready ring is kept as the kernel keeps it: creations and wakes enter
// before its head, blocks and ends leave it.
#include "observe.h"

#include <algorithm>

// Turns trace records, one at a time, into a current picture of tasks, semaphores, mailboxes and
// philosophers, and calls the listeners as it changes. apply() moves the clock, closes a pending
// halt and then hands the record to the handler for its kind, so records must come in the order
// they were made. The handlers share the ready and waiting lists, the running task, and the task
// set aside when the scheduler went idle, which the next switch settles. Views are created at
// first mention and stay in their maps. finish() closes what is still open.
#define TELL(call)                                                                                 \
    for (Listener * l : listeners) l->call

namespace {

// Removes each copy of key, keeps the order of the rest and does nothing when key is absent.
// Callers drop a key before they push it again, so a list holds it once.
void drop(std::vector<uint32_t> &v, uint32_t key) {
    v.erase(std::remove(v.begin(), v.end(), key), v.end());
}

// Adds PHILS - 1 instead of subtracting 1, because % of a negative number is negative in C++:
// left_of(0) is 4, not -1, and can index an array.
int left_of(int i) { return (i + PHILS - 1) % PHILS; }
int right_of(int i) { return (i + 1) % PHILS; }

} // namespace

// Looks up without creating, unlike task_at. An ended task is still found, as DEAD, because its
// entry is not erased.
const TaskView *Model::task(uint32_t key) const {
    auto it = task_map.find(key);
    return it == task_map.end() ? nullptr : &it->second;
}

// May insert a task and tell listeners of it, still READY; the caller then sets its real state.
// The reference outlives later insertions, as std::map does not move its entries.
TaskView &Model::task_at(uint32_t key) {
    auto it = task_map.find(key);
    if (it != task_map.end()) return it->second;
    // Never told of (its creation was lost): it ran, so it is in the ring.
    TaskView &t = task_map[key];
    t.key = key;
    ready.push_back(key);
    TELL(task_appeared(*this, t));
    return t;
}

// Operator [] makes a default view at first mention, whose value_known stays false until a record
// brings a value.
SemView &Model::sem_at(uint64_t addr) {
    SemView &s = sem_map[addr];
    s.addr = addr;
    return s;
}

MboxView &Model::mbox_at(uint32_t id) {
    MboxView &m = mbox_map[id];
    m.id = id;
    return m;
}

// Goes from key to address to view. The first step is known only after a task was recorded
// blocking on that semaphore, so until then the answer is null.
const SemView *Model::sem_of_key(uint32_t key) const {
    auto it = sem_keys.find(key);
    if (it == sem_keys.end()) return nullptr;
    auto s = sem_map.find(it->second);
    return s == sem_map.end() ? nullptr : &s->second;
}

// A sleeping task stays in the ring but is not counted: a ring of five with three asleep gives 2.
// at() throws on an unknown key, so a key must enter task_map before it enters ready.
size_t Model::runnable() const {
    size_t n = 0;
    for (uint32_t k : ready) {
        const TaskView &t = task_map.at(k);
        n += t.state == TaskState::READY || t.state == TaskState::RUNNING;
    }
    return n;
}

// Listeners hear only of a change in the ring's length or in its runnable count; a reordering that
// leaves both equal is silent.
void Model::ring_check() {
    size_t n = ready.size(), r = runnable();
    max_ring = std::max(max_ring, n);
    max_runnable = std::max(max_runnable, r);
    if (n == last_ring && r == last_runnable) return;
    last_ring = n;
    last_runnable = r;
    TELL(ring_changed(*this));
}

// A halt lasts until the next record, whatever it is: only an interrupt
// ends it, and every interrupt the kernel takes is recorded.
void Model::end_halt() {
    if (!halt) return;
    halt = false;
    TELL(halted(*this, halt_task, halt_in_scheduler, halt_from));
}

void Model::apply(const Event &e) {
    if (!have_origin) {
        origin = e.host_ns;
        have_origin = true;
    }
    // Host stamps never step back; this keeps a lost record from making them.
    uint64_t ns = e.host_ns > origin ? e.host_ns - origin : 0;
    stamp.ns = std::max(stamp.ns, ns);
    stamp.ms = e.r.msclock;
    ++records;
    if (e.dropped) {
        lost += e.dropped;
        TELL(lost(*this, e.dropped));
    }
    end_halt();
    const TraceRecord &r = e.r;
    switch (r.kind) {
    case TR_TICK:
        ++ticks;
        TELL(ticked(*this));
        break;
    case TR_SWITCH:
        on_switch(r);
        break;
    case TR_WAKE:
        on_wake(r);
        break;
    case TR_SEM_BLOCK:
    case TR_SEM_WAIT:
    case TR_SEM_SIGNAL:
        resync(r.task);
        on_sem(r);
        break;
    case TR_MBOX_SEND:
    case TR_MBOX_RECEIVE:
    case TR_MBOX_PEEK:
    case TR_MBOX_CREATED:
    case TR_MBOX_DELETED:
        resync(r.task);
        on_mbox(r);
        break;
    case TR_TASK_CREATED:
        on_created(r);
        break;
    case TR_IDLE:
        on_idle(r);
        break;
    case TR_PHIL: {
        TracePhil p = trace_of<TR_PHIL>(r);
        if (p.phil < PHILS && p.state <= PHIL_EATING) on_phil(int(p.phil), int16_t(p.state));
        break;
    }
    case TR_ROLE:
        on_role(r);
        break;
    case TR_MARK:
        TELL(marked(*this, trace_of<TR_MARK>(r).n));
        break;
    case TR_TEXT:
    case TR_DISPLAY:
    case TR_DRAWN:
        TELL(shown(*this, r));
        break;
    default:
        ++unknown;
    }
}

// A record made by a task that the model does not think runs: a switch was
// lost. The task runs from here, and whoever ran stopped for no known reason.
void Model::resync(uint16_t key) {
    // Without any loss so far a mismatch is left alone. Otherwise, with 2 running and a record
    // from 3, task 2 goes to READY and its run ends before that of 3 begins; neither switches nor
    // runs is raised.
    if (key == TRACE_NOBODY || key == run || lost == 0) return;
    if (run != TRACE_NOBODY) {
        TaskView &was = task_at(run);
        was.state = TaskState::READY;
        TELL(run_ended(*this, was, WHY_LOST, stamp));
    }
    TaskView &t = task_at(key);
    t.state = TaskState::RUNNING;
    run = key;
    TELL(run_began(*this, t));
}

void Model::leave(TaskView &t, uint8_t why, uint64_t arg, const Stamp &at) {
    switch (why) {
    case TRACE_SLEEP:
        t.state = TaskState::SLEEPING;
        t.wake = uint32_t(arg);
        break;
    case TRACE_BLOCK:
        t.state = TaskState::BLOCKED;
        t.wait_key = uint32_t(arg);
        t.blocked_in_call = true;
        drop(ready, t.key);
        waiting.push_back(t.key);
        deadlock_check(t.key);
        break;
    case TRACE_EXIT:
        t.state = TaskState::DEAD;
        drop(ready, t.key);
        break;
    default:
        t.state = TaskState::READY;
    }
    TELL(run_ended(*this, t, why, at));
}

void Model::on_switch(const TraceRecord &r) {
    TraceSwitch sw = trace_of<TR_SWITCH>(r);
    uint32_t from = sw.from, to = sw.to;
    uint8_t why = sw.why;
    bool stays = from == to && (why == TRACE_SLICE || why == TRACE_VOLUNTARY);
    if (run == from && stays) {
        task_at(from).state = TaskState::RUNNING;
        return;
    }
    if (run != TRACE_NOBODY && run != from) resync(uint16_t(from));
    if (run == from) {
        leave(task_at(from), why, sw.arg, stamp);
    } else if (stopped == from) {
        // It stopped when the scheduler went idle; only now is it told why.
        leave(task_at(from), why, sw.arg, stopped_at);
    }
    stopped = TRACE_NOBODY;
    TaskView &t = task_at(to);
    t.state = TaskState::RUNNING;
    ++t.runs;
    ++switches;
    run = to;
    TELL(run_began(*this, t));
    ring_check();
}

void Model::on_wake(const TraceRecord &r) {
    TraceWake w = trace_of<TR_WAKE>(r);
    const TaskView *woken = nullptr;
    if (w.woken != TRACE_NOBODY) {
        TaskView &t = task_at(w.woken);
        drop(waiting, t.key);
        drop(ready, t.key);
        ready.push_back(t.key);
        t.state = TaskState::READY;
        woken = &t;
    }
    TELL(woke(*this, r.task, w.key, woken));
    if (woken) ring_check();
}

void Model::on_created(const TraceRecord &r) {
    TraceTaskCreated c = trace_of<TR_TASK_CREATED>(r);
    uint32_t key = uint32_t(c.key);
    bool adopted = c.how & TRACE_ADOPTED;
    if (task_map.count(key)) drop(ready, key); // a key used again after its task ended
    TaskView &t = task_map[key];
    t = TaskView{};
    t.key = key;
    t.adopted = adopted;
    ready.push_back(key);
    TELL(task_appeared(*this, t));
    if (adopted) {
        // The program was already running when it became a task.
        t.state = TaskState::RUNNING;
        run = key;
        TELL(run_began(*this, t));
    }
    ring_check();
}

void Model::on_idle(const TraceRecord &r) {
    uint8_t how = trace_of<TR_IDLE>(r).how;
    if (!(how & TRACE_ENTER)) return; // the halt ended at the record before
    bool scheduler = !(how & TRACE_HALT);
    if (scheduler && run != TRACE_NOBODY) {
        // The running task has stopped; the switch that follows says why.
        stopped = run;
        stopped_at = stamp;
        run = TRACE_NOBODY;
    }
    halt = true;
    halt_in_scheduler = scheduler;
    halt_task = scheduler ? TRACE_NOBODY : uint32_t(r.task);
    halt_from = stamp;
}

void Model::on_sem(const TraceRecord &r) {
    if (r.kind == TR_SEM_BLOCK) {
        TraceSemBlock b = trace_of<TR_SEM_BLOCK>(r);
        SemView &s = sem_at(b.counter);
        sem_keys[b.key] = b.counter;
        TELL(sem_changed(*this, s, r.kind, true));
        return;
    }
    TraceSemOp op = TraceSemOp::of(r);
    SemView &s = sem_at(op.counter);
    s.value = uint16_t(op.value);
    s.value_known = true;
    s.max = std::max(s.max, s.value);
    bool blocked = false;
    hold(s, r);
    if (r.kind == TR_SEM_WAIT) {
        ++s.waits;
        if (r.task != TRACE_NOBODY) {
            TaskView &t = task_at(r.task);
            blocked = t.blocked_in_call;
            t.blocked_in_call = false;
        }
        s.blocked_waits += blocked;
    } else {
        ++s.signals;
    }
    TELL(sem_changed(*this, s, r.kind, blocked));
}

// A lock or a fork is the task's from its wait until its own signal.
void Model::hold(SemView &s, const TraceRecord &r) {
    if (s.role != TRACE_ROLE_LOCK && s.role != TRACE_ROLE_FORK) return;
    if (r.kind == TR_SEM_WAIT && r.task != TRACE_NOBODY)
        s.holder = r.task;
    else if (r.kind == TR_SEM_SIGNAL)
        s.holder = TRACE_NOBODY;
    else
        return;
    if (s.role != TRACE_ROLE_FORK || s.phil < 0 || s.phil >= PHILS) return;
    const TaskView *t = s.holder == TRACE_NOBODY ? nullptr : task(s.holder);
    forks[s.phil] = t ? t->phil : -1;
}

// Only a block can close a cycle, and only a cycle through the task that
// just blocked is new: from it, each lock waited on leads to its holder.
void Model::deadlock_check(uint32_t blocked) {
    if (stuck.found) return;
    std::vector<DeadlockStep> steps;
    uint32_t key = blocked;
    for (size_t n = 0; n <= task_map.size(); ++n) {
        const TaskView &t = task_map.at(key);
        if (t.state != TaskState::BLOCKED) break;
        const SemView *s = sem_of_key(t.wait_key);
        DeadlockStep step;
        step.task = key;
        step.wait_key = t.wait_key;
        if (!s || s->holder == TRACE_NOBODY ||
            (s->role != TRACE_ROLE_LOCK && s->role != TRACE_ROLE_FORK))
            break;
        step.waits_for = s->addr;
        step.holder = s->holder;
        steps.push_back(step);
        if (s->holder == blocked) {
            stuck.cycle = true;
            break;
        }
        if (!task(s->holder)) break;
        key = s->holder;
    }
    if (!stuck.cycle) {
        // Every philosopher blocked and no sleeper to wake one: stuck all the same.
        steps.clear();
        bool any = false;
        for (const auto &[k, t] : task_map) {
            if (t.state == TaskState::SLEEPING) return;
            if (t.phil < 0) continue;
            if (t.state != TaskState::BLOCKED) return;
            any = true;
        }
        if (!any || lost) return;
        for (uint32_t k : waiting) {
            const TaskView &t = task_map.at(k);
            if (t.phil < 0) continue;
            DeadlockStep step;
            step.task = k;
            step.wait_key = t.wait_key;
            if (const SemView *s = sem_of_key(t.wait_key)) {
                step.waits_for = s->addr;
                step.holder = s->holder;
            }
            steps.push_back(step);
        }
    } else {
        // From its lowest philosopher, so that one cycle always reads the same.
        auto rank = [&](const DeadlockStep &st) {
            const TaskView *t = task(st.task);
            return t && t->phil >= 0 ? uint32_t(t->phil) : 1000 + st.task;
        };
        auto low = std::min_element(steps.begin(), steps.end(),
                                    [&](auto &a, auto &b) { return rank(a) < rank(b); });
        std::rotate(steps.begin(), low, steps.end());
    }
    for (DeadlockStep &st : steps)
        for (const auto &[addr, s] : sem_map)
            if (s.holder == st.task) st.holds.push_back(addr);
    stuck.found = true;
    stuck.at = stamp;
    stuck.steps = steps;
    TELL(deadlocked(*this, stuck));
}

void Model::on_mbox(const TraceRecord &r) {
    bool op_kind = r.kind == TR_MBOX_SEND || r.kind == TR_MBOX_RECEIVE || r.kind == TR_MBOX_PEEK;
    TraceMboxOp op{};
    if (op_kind)
        op = TraceMboxOp::of(r);
    else
        op.id = TraceMboxLife::of(r).id;
    MboxView &m = mbox_at(op.id);
    bool failed = false, blocked = false;
    if (op_kind) {
        // A send that succeeds always adds one message.
        failed = r.kind == TR_MBOX_SEND && op.length <= m.length;
        m.length = op.length;
        m.max = std::max(m.max, m.length);
        mboxes_err = op.err;
        if (r.kind == TR_MBOX_SEND) ++m.sends, m.failed += failed;
        if (r.kind == TR_MBOX_RECEIVE) ++m.receives;
        if (r.kind == TR_MBOX_PEEK) ++m.peeks;
        if (r.kind == TR_MBOX_RECEIVE && r.task != TRACE_NOBODY) {
            TaskView &t = task_at(r.task);
            blocked = t.blocked_in_call;
            t.blocked_in_call = false;
        }
    }
    TELL(mbox_changed(*this, m, r.kind, failed, blocked, op.value));
}

void Model::count_eating() {
    int n = 0;
    for (const PhilView &p : phils) n += p.state == PHIL_EATING;
    ms_with_eating[n] += stamp.ms - eating_since;
    eating_since = stamp.ms;
}

void Model::on_phil(int i, int16_t to) {
    PhilView &p = phils[i];
    phil_seen = true;
    count_eating();
    int16_t from = p.state;
    Stamp since = p.since;
    uint32_t held = stamp.ms - since.ms;
    p.ms_in[from] += held;
    if (from == PHIL_HUNGRY && to == PHIL_EATING) {
        ++p.hungers;
        p.hunger_total += held;
        p.hunger_max = std::max(p.hunger_max, held);
        p.hunger_ms.push_back(held);
    }
    if (from == PHIL_EATING && !forks_are_sems) {
        for (int &f : forks)
            if (f == i) f = -1;
    }
    p.state = to;
    p.since = stamp;
    if (to == PHIL_EATING) {
        ++p.meals;
        if (!forks_are_sems) forks[left_of(i)] = forks[i] = i;
    }
    TELL(phil_changed(*this, i, from, since));
    if (to != PHIL_EATING) return;
    for (int j : {left_of(i), right_of(i)}) {
        if (phils[j].state != PHIL_EATING || broken) continue;
        broken = true;
        broken_pair[0] = std::min(i, j);
        broken_pair[1] = std::max(i, j);
        broken_at = stamp;
        TELL(neighbours_ate(*this, i, j));
    }
}

void Model::on_role(const TraceRecord &r) {
    TraceRole role = trace_of<TR_ROLE>(r);
    int16_t phil = int16_t(role.phil);
    if (phil >= PHILS) phil = -1;
    if (role.object == TRACE_OBJ_TASK) {
        // A role for a task never made (its creation failed) names nothing.
        if (!task_map.count(uint32_t(role.which))) return;
        TaskView &t = task_map[uint32_t(role.which)];
        if (role.role == TRACE_ROLE_PHILOSOPHER && phil >= 0) {
            t.phil = phil;
            phils[phil].task = t.key;
            phil_seen = true;
        }
        TELL(task_named(*this, t));
    } else if (role.object == TRACE_OBJ_SEM) {
        SemView &s = sem_at(role.which);
        s.role = uint8_t(role.role);
        s.phil = phil;
        s.value = uint16_t(role.now);
        s.value_known = true;
        s.max = std::max(s.max, s.value);
        if (s.role == TRACE_ROLE_FORK && phil >= 0) {
            if (!forks_are_sems) std::fill(std::begin(forks), std::end(forks), -1);
            forks_are_sems = true;
        }
        TELL(sem_changed(*this, s, TR_ROLE, false));
    } else if (role.object == TRACE_OBJ_MBOX) {
        MboxView &m = mbox_at(uint32_t(role.which));
        m.role = uint8_t(role.role);
        m.phil = phil;
        m.length = role.now;
        m.max = std::max(m.max, m.length);
        TELL(mbox_changed(*this, m, TR_ROLE, false, false, 0));
    }
}

void Model::finish() {
    end_halt();
    if (run != TRACE_NOBODY) {
        TaskView &t = task_at(run);
        TELL(run_ended(*this, t, WHY_END, stamp));
    } else if (stopped != TRACE_NOBODY) {
        // The run ended while the scheduler was idle, before the switch that
        // says why the task stopped: it stopped when the idling began.
        TELL(run_ended(*this, task_at(stopped), WHY_END, stopped_at));
        stopped = TRACE_NOBODY;
    }
    for (PhilView &p : phils) p.ms_in[p.state] += stamp.ms - p.since.ms;
    if (phil_seen) count_eating();
    TELL(finished(*this));
}
