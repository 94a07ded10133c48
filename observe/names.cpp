// Names in Spanish, as the program writes its own: "principal", "filosofo 3".
#include "observe.h"
#include "text.h"

#include <cstdio>
#include <cstring>

namespace {

std::string numbered(const char *what, int n) { return printed("%s %d", what, n); }

// An empty result means the role gives no name, and callers then fall back to an address or an id.
// Philosophers count from 0 in the records and from 1 in the text, so phil 2 reads "filosofo 3".
std::string role_name(uint8_t role, int16_t phil) {
    if (role == TRACE_ROLE_LOCK) return "mutex";
    if (role == TRACE_ROLE_FORK && phil >= 0 && phil < PHILS) return fork_name(phil);
    if (role == TRACE_ROLE_GRANT && phil >= 0) return numbered("filosofo", phil + 1);
    return "";
}

} // namespace

std::string task_name(const TaskView &t) {
    // Tested first, so an adopted task keeps this name even if it also has a philosopher's number.
    if (t.adopted) return "principal";
    if (t.phil >= 0) return numbered("filosofo", t.phil + 1);
    return numbered("tarea", int(t.key));
}

std::string sem_name(const SemView &s) {
    std::string role = role_name(s.role, s.phil);
    if (!role.empty()) return role;
    return printed("0x%llx", (unsigned long long)s.addr);
}

std::string mbox_name(const MboxView &m) {
    // The signed cast makes id 0xFFFFFFFF read as -1.
    std::string id = std::to_string(int32_t(m.id));
    std::string role = role_name(m.role, m.phil);
    return role.empty() ? id : id + " (" + role + ")";
}

std::string key_name(const Model &m, uint32_t key) {
    // Semaphores are tried before mailboxes, so a key known to both is named as a semaphore.
    if (const SemView *s = m.sem_of_key(key)) return "semáforo " + sem_name(*s);
    auto it = m.mboxes().find(key);
    if (it != m.mboxes().end()) return "buzón " + mbox_name(it->second);
    return "clave " + std::to_string(int32_t(key));
}

const char *phil_state_name(int16_t state) {
    static const char *const NAMES[] = {"pensando", "hambriento", "comiendo"};
    return state >= 0 && state <= PHIL_EATING ? NAMES[state] : "?";
}

namespace {
// Each reason for giving up the processor: its word in a record's line and
// its phrase where a person reads it (the trace file, the report).
struct WhyNames {
    const char *word, *phrase;
};
// Indexed by the reason's value, so the order of the rows matters; the assertion below checks only
// their count.
const WhyNames WHYS[] = {
    {"?", "fin del registro"}, {"rodaja", "rodaja agotada"}, {"duerme", "duerme"},
    {"bloquea", "se bloquea"}, {"termina", "termina"},       {"cede", "cede"},
};
static_assert(sizeof WHYS / sizeof *WHYS == TRACE_VOLUNTARY + 1, "a name for every reason");
} // namespace

const char *why_word(uint8_t why) { return why <= TRACE_VOLUNTARY ? WHYS[why].word : "?"; }

const char *why_name(uint8_t why) {
    // WHY_LOST is 0xFF, past the table's end; without this test it would read as the end of the
    // record.
    if (why == WHY_LOST) return "registros perdidos";
    return why <= TRACE_VOLUNTARY ? WHYS[why].phrase : WHYS[0].phrase;
}

// The modulo closes the table: k = 4 gives "tenedor 5-1".
std::string fork_name(int k) { return printed("tenedor %d-%d", k + 1, (k + 1) % PHILS + 1); }

namespace {

std::string who(const Model &m, uint32_t key) {
    const TaskView *t = m.task(key);
    return t ? task_name(*t) : numbered("tarea", int(key));
}

std::string short_who(const Model &m, uint32_t key) {
    const TaskView *t = m.task(key);
    if (t && t->phil >= 0) return std::to_string(t->phil + 1);
    return who(m, key);
}

std::string lock_name(const Model &m, uint64_t addr) {
    auto it = m.sems().find(addr);
    return it == m.sems().end() ? printed("0x%llx", (unsigned long long)addr)
                                : sem_name(it->second);
}

} // namespace

std::string deadlock_cycle(const Model &m, const Deadlock &d) {
    if (!d.cycle || d.steps.empty()) return "";
    std::string s;
    for (const DeadlockStep &st : d.steps) s += short_who(m, st.task) + " \u2192 ";
    // The first task is repeated at the end to show the cycle closed.
    return s + short_who(m, d.steps.front().task);
}

std::string deadlock_step(const Model &m, const DeadlockStep &st) {
    std::string s = who(m, st.task);
    if (!st.holds.empty()) {
        s += " tiene";
        // Three locks read "A, B y C": a space before the first, a comma between, "y" before the
        // last.
        for (size_t i = 0; i < st.holds.size(); ++i)
            s += (i ? (i + 1 == st.holds.size() ? " y " : ", ") : " ") + lock_name(m, st.holds[i]);
        s += " y";
    }
    // For a lock, the "semáforo " that key_name puts in front is cut off. Both literals must stay
    // identical, since strlen and substr count the same bytes, and the key must still resolve to a
    // semaphore.
    s += " espera " + key_name(m, st.wait_key).substr(st.waits_for ? strlen("semáforo ") : 0);
    if (st.holder != TRACE_NOBODY) s += ", que tiene " + who(m, st.holder);
    return s;
}

std::string deadlock_title(const Deadlock &d) {
    return d.cycle ? "interbloqueo: un ciclo de esperas que nadie puede romper"
                   : "todos los filósofos bloqueados y nadie que pueda despertarlos";
}
