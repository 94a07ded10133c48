/*
 * Turns what the model reports into JSON trace events and puts them on a FILE as they come. Each
 * event passes through two shared buffers: start() fills line up to the event's name, arg()
 * gathers members in args, and write() joins the two and puts them out. Members that belong beside
 * args, such as a duration or a colour, are appended to line between start() and write(). Only one
 * event can be in the making at a time. The constructor opens the array and end() closes it, so
 * end() comes last.
 */
#include "tef.h"

#include "state_look.h"

#include <cinttypes>

namespace {

// Every track has a tid of its own across the file, as a viewer that keys
// threads by tid alone (Linux's way) needs: the scheduler 1, the
// philosophers 2 to 6, the port's records for a replay 7 (tef_replay.cpp),
// the tasks from 10. Counters and the process's own
// records, which are no thread's, stand at 0.
constexpr int TASKS_PID = 1, PHILS_PID = 2;
constexpr int SCHEDULER_TID = 1, PHIL_TID = 2;

// Key 0 gets tid 10, key 5 gets 15.
int task_tid(uint32_t key) { return int(key) + 10; }
int phil_tid(int i) { return PHIL_TID + i; }

void append_json(std::string &s, const std::string &v) {
    s += '"';
    for (unsigned char c : v) {
        if (c == '"' || c == '\\') {
            s += '\\';
            s += char(c);
        } else if (c < 0x20) {
            char buf[8];
            snprintf(buf, sizeof buf, "\\u%04x", c);
            s += buf;
        } else {
            s += char(c);
        }
    }
    s += '"';
}

} // namespace

TefWriter::TefWriter(FILE *f) : out(f) {
    fputs("[\n", out);
    // The -1 is ignored here, since meta() looks at sort only when the name is empty.
    meta(PHILS_PID, 0, "process_name", "TOVRA: los filósofos", -1);
    meta(PHILS_PID, 0, "process_sort_index", "", 0);
    meta(TASKS_PID, 0, "process_name", "TOVRA: las tareas del núcleo", -1);
    meta(TASKS_PID, 0, "process_sort_index", "", 1);
    meta(TASKS_PID, SCHEDULER_TID, "thread_name", "planificador", -1);
    // Task tracks sort by key, from 0 up, so -1 keeps the scheduler above them.
    meta(TASKS_PID, SCHEDULER_TID, "thread_sort_index", "", -1);
}

// ts is in microseconds, with the nanoseconds as three decimals, done in integers so that no digit
// is lost in a long run: 1234567 ns gives 1234.567, and 5 ns gives 0.005. The object is left open
// for write() to close.
void TefWriter::start(const char *ph, int pid, int tid, uint64_t ns, const std::string &name) {
    line.clear();
    args.clear();
    char buf[96];
    snprintf(buf, sizeof buf,
             "{\"ph\":\"%s\",\"pid\":%d,\"tid\":%d,\"ts\":%" PRIu64 ".%03u,\"name\":", ph, pid, tid,
             ns / 1000, unsigned(ns % 1000));
    line = buf;
    append_json(line, name);
}

void TefWriter::arg(const char *key, long long value) {
    args += args.empty() ? "" : ",";
    append_json(args, key);
    args += ':';
    args += std::to_string(value);
}

void TefWriter::arg(const char *key, const std::string &value) {
    args += args.empty() ? "" : ",";
    append_json(args, key);
    args += ':';
    append_json(args, value);
}

void TefWriter::write() {
    // An event without arguments gets no args member at all.
    if (!args.empty()) line += ",\"args\":{" + args + "}";
    line += "}";
    // The separator goes before each event but the first, because JSON allows no comma after the
    // last one.
    if (!first) fputs(",\n", out);
    first = false;
    fputs(line.c_str(), out);
}

// Metadata: a name, or (with an empty name) a sort index.
void TefWriter::meta(int pid, int tid, const char *what, const std::string &name, long long sort) {
    line.clear();
    args.clear();
    char buf[96];
    snprintf(buf, sizeof buf, "{\"ph\":\"M\",\"pid\":%d,\"tid\":%d,\"name\":\"%s\"", pid, tid,
             what);
    line = buf;
    if (name.empty())
        arg("sort_index", sort);
    else
        arg("name", name);
    write();
}

// A task's track is named just before its first event, by when the
// demonstration has told its role; a role told later names it again.
int TefWriter::track(const Model &m, uint32_t key) {
    // May write metadata through the shared buffers, so it must run before the start() of the
    // event that needs the tid, never between start() and write(). As an argument of start() it is
    // evaluated in time.
    int tid = task_tid(key);
    const TaskView *t = m.task(key);
    // A task the model does not know keeps its tid but is not marked as named, so a later event
    // can still name it.
    if (!t) return tid;
    std::string name = task_name(*t);
    auto it = track_names.find(key);
    // Metadata goes out only for a new track or a changed name; the sort index goes out just once.
    if (it != track_names.end() && it->second == name) return tid;
    if (it == track_names.end()) meta(TASKS_PID, tid, "thread_sort_index", "", key);
    meta(TASKS_PID, tid, "thread_name", name, -1);
    track_names[key] = name;
    return tid;
}

int TefWriter::caller(const Model &m) {
    return m.running() == TRACE_NOBODY ? SCHEDULER_TID : track(m, m.running());
}

void TefWriter::task_named(const Model &m, const TaskView &t) {
    // Only renames tracks already opened; the others take their name at their first event.
    if (track_names.count(t.key)) track(m, t.key);
}

void TefWriter::run_began(const Model &m, const TaskView &t) {
    start("B", TASKS_PID, track(m, t.key), m.now().ns, "ejecuta");
    arg("msclock", m.now().ms);
    write();
}

void TefWriter::run_ended(const Model &m, const TaskView &t, uint8_t why, const Stamp &at) {
    int tid = track(m, t.key);
    // Closes the slice that run_began() opened on this tid, at the time given in at, which need
    // not be the model's now.
    start("E", TASKS_PID, tid, at.ns, "ejecuta");
    arg("motivo", why_name(why));
    arg("msclock", at.ms);
    write();
    if (why == TRACE_SLEEP) {
        start("i", TASKS_PID, tid, at.ns, "duerme");
        arg("hasta", t.wake);
        write();
    } else if (why == TRACE_BLOCK) {
        start("i", TASKS_PID, tid, at.ns, "bloquea");
        // Shown as signed: key 0xFFFFFFFF reads as -1.
        arg("clave", int32_t(t.wait_key));
        arg("en", key_name(m, t.wait_key));
        write();
    } else if (why == TRACE_EXIT) {
        start("i", TASKS_PID, tid, at.ns, "termina");
        write();
    }
}

void TefWriter::woke(const Model &m, uint32_t waker, uint32_t key, const TaskView *woken) {
    // The instant stands on the track of whoever did the waking, and the task woken is named only
    // in the arguments. A null woken means that nobody was waiting: the count is 0 and no task is
    // given.
    int tid = waker == TRACE_NOBODY ? SCHEDULER_TID : track(m, waker);
    start("i", TASKS_PID, tid, m.now().ns, "despierta");
    arg("clave", int32_t(key));
    arg("en", key_name(m, key));
    arg("despertadas", woken ? 1 : 0);
    if (woken) arg("tarea", task_name(*woken));
    write();
}

// Complete events: a halt is known only once it has ended.
void TefWriter::halted(const Model &m, uint32_t task, bool scheduler, const Stamp &from) {
    int tid = scheduler || task == TRACE_NOBODY ? SCHEDULER_TID : track(m, task);
    start("X", TASKS_PID, tid, from.ns, scheduler ? "sin tarea lista" : "hlt");
    // Unsigned, so from must not be later than the model's now. A halt of 2500000 ns gives a dur
    // of 2500.000.
    uint64_t dur = m.now().ns - from.ns;
    char buf[48];
    snprintf(buf, sizeof buf, ",\"dur\":%" PRIu64 ".%03u", dur / 1000, unsigned(dur % 1000));
    line += buf;
    // The clock when it ended: paused, a tick may wake nobody else.
    arg("msclock", m.now().ms);
    write();
}

void TefWriter::sem_changed(const Model &m, const SemView &s, uint8_t kind, bool blocked) {
    std::string name = sem_name(s);
    if (kind == TR_SEM_WAIT || kind == TR_SEM_SIGNAL) {
        start("i", TASKS_PID, caller(m), m.now().ns,
              (kind == TR_SEM_WAIT ? "sem_wait(" : "sem_signal(") + name + ")");
        arg("valor", s.value);
        if (kind == TR_SEM_WAIT) arg("bloqueó", blocked ? "sí" : "no");
        write();
    } else if (kind != TR_ROLE) {
        // A role told skips the instant but still writes the counter below, under the name the
        // semaphore now has; any other kind writes nothing.
        return;
    }
    start("C", TASKS_PID, 0, m.now().ns, "semáforo " + name);
    arg("valor", s.value);
    write();
}

namespace {
// The text ends in an open parenthesis, which the caller closes after the mailbox's id.
const char *mbox_call(uint8_t kind) {
    switch (kind) {
    case TR_MBOX_SEND:
        return "mbox_send(";
    case TR_MBOX_RECEIVE:
        return "mbox_receive(";
    case TR_MBOX_PEEK:
        return "mbox_peek(";
    case TR_MBOX_CREATED:
        return "buzón creado (";
    case TR_MBOX_DELETED:
        return "buzón borrado (";
    default:
        return nullptr; // a role told: no call
    }
}
} // namespace

void TefWriter::mbox_changed(const Model &m, const MboxView &b, uint8_t kind, bool failed,
                             bool blocked, uint32_t value) {
    if (const char *call = mbox_call(kind)) {
        start("i", TASKS_PID, caller(m), m.now().ns, call + std::to_string(int32_t(b.id)) + ")");
        // Creation and deletion leave only the instant; the counters below are not touched.
        if (kind == TR_MBOX_CREATED || kind == TR_MBOX_DELETED) return write();
        arg("mensajes", b.length);
        arg("valor", value);
        arg("err", m.mbox_err());
        if (kind == TR_MBOX_SEND) arg("falló", failed ? "sí" : "no");
        if (kind == TR_MBOX_RECEIVE) arg("bloqueó", blocked ? "sí" : "no");
        write();
    }
    start("C", TASKS_PID, 0, m.now().ns, "buzón " + mbox_name(b));
    arg("mensajes", b.length);
    write();
    // The err counter gets a point only when the value differs from the last one written. As
    // err_shown starts at 0, nothing appears until the first nonzero err.
    if (m.mbox_err() == err_shown) return;
    err_shown = m.mbox_err();
    start("C", TASKS_PID, 0, m.now().ns, "err de mboxes");
    arg("err", err_shown);
    write();
}

void TefWriter::ring_changed(const Model &m) {
    start("C", TASKS_PID, 0, m.now().ns, "readyq");
    arg("en el anillo", (long long)m.ring().size());
    arg("listas", (long long)m.runnable());
    write();
}

// A philosopher's track opens at the first record with the state every
// philosopher starts in.
void TefWriter::phil_track(int i) {
    if (phil_open[i]) return;
    phil_open[i] = true;
    meta(PHILS_PID, phil_tid(i), "thread_name", "filosofo " + std::to_string(i + 1), -1);
    meta(PHILS_PID, phil_tid(i), "thread_sort_index", "", i);
    // Opened at time 0, not at now, so the first state covers the run from its start.
    start("B", PHILS_PID, phil_tid(i), 0, phil_state_name(PHIL_THINKING));
    arg("msclock", 0);
    // cname must stand beside args, not inside it, so it is added to line.
    line += std::string(",\"cname\":\"") + STATE_LOOK[PHIL_THINKING].trace_colour + "\"";
    write();
    phil_shown[i] = PHIL_THINKING;
}

void TefWriter::phil_changed(const Model &m, int i, int16_t, const Stamp &) {
    // Makes sure there is an open slice for the E below to close.
    phil_track(i);
    int16_t to = m.phil(i).state;
    // The old slice ends before the new one begins, both at the same instant; in the other order
    // the E would close the new slice. Its name comes from phil_shown, the state last written, and
    // the new state from the model, which must already hold it.
    start("E", PHILS_PID, phil_tid(i), m.now().ns, phil_state_name(phil_shown[i]));
    arg("msclock", m.now().ms);
    write();
    start("B", PHILS_PID, phil_tid(i), m.now().ns, phil_state_name(to));
    arg("msclock", m.now().ms);
    line += std::string(",\"cname\":\"") + STATE_LOOK[to].trace_colour + "\"";
    write();
    phil_shown[i] = to;
}

void TefWriter::neighbours_ate(const Model &m, int i, int j) {
    start("i", TASKS_PID, 0, m.now().ns, "dos vecinos comen a la vez");
    // Indices count from 0 and names from 1: i = 0 is filosofo 1.
    arg("filosofos", "filosofo " + std::to_string(i + 1) + " y filosofo " + std::to_string(j + 1));
    line += ",\"s\":\"g\"";
    write();
}

// Global, so that it stands across every track at the moment the waits closed.
void TefWriter::deadlocked(const Model &m, const Deadlock &d) {
    start("i", TASKS_PID, 0, m.now().ns, d.cycle ? "interbloqueo" : "todos bloqueados");
    if (d.cycle) arg("ciclo", deadlock_cycle(m, d));
    std::string steps;
    for (const DeadlockStep &st : d.steps)
        steps += (steps.empty() ? "" : "; ") + deadlock_step(m, st);
    arg("esperas", steps);
    arg("msclock", m.now().ms);
    line += ",\"s\":\"g\"";
    write();
}

void TefWriter::lost(const Model &m, uint32_t n) {
    start("i", TASKS_PID, 0, m.now().ns, "registros perdidos");
    arg("perdidos", n);
    line += ",\"s\":\"g\"";
    write();
}

void TefWriter::marked(const Model &m, uint64_t n) {
    start("i", TASKS_PID, SCHEDULER_TID, m.now().ns, "marca");
    arg("n", (long long)n);
    write();
}

void TefWriter::end(const Model &m, const char *how) {
    for (int i = 0; i < PHILS; ++i) {
        // A philosopher with no track has no open slice to end.
        if (!phil_open[i]) continue;
        start("E", PHILS_PID, phil_tid(i), m.now().ns, phil_state_name(phil_shown[i]));
        arg("msclock", m.now().ms);
        write();
    }
    finale(m, how);
    write();
    fputs("\n]\n", out);
}

// Only fills the buffers, so that end() can write the event to the file and cut_closing() can
// return it as text.
void TefWriter::finale(const Model &m, const char *how) {
    start("i", TASKS_PID, 0, m.now().ns, "fin del registro");
    arg("registros", (long long)m.records);
    arg("perdidos", (long long)m.lost);
    arg("msclock", m.now().ms);
    arg("fin", how);
    line += ",\"s\":\"g\"";
}

// Bypasses write(): nothing reaches out, and the text starts at the event itself with no separator
// before it, so the caller must see that a comma stands between it and the last whole event.
std::string TefWriter::cut_closing(const Model &m, const char *how) {
    finale(m, how);
    if (!args.empty()) line += ",\"args\":{" + args + "}";
    return line + "}\n]\n";
}
