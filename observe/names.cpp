// Names in Spanish, as the program writes its own: "principal", "filosofo 3".
#include "observe.h"
#include "text.h"

#include <cstdio>

namespace {

// Builds the Spanish names and words by which tasks, semaphores, mailboxes, states and reasons are
// shown. role_name gives an empty string when a role has no name, and sem_name and mbox_name then
// fall back on the address or the id; key_name builds on both.
std::string numbered(const char *what, int n) { return printed("%s %d", what, n); }

std::string role_name(uint8_t role, int16_t phil) {
    if (role == TRACE_ROLE_LOCK) return "mutex";
    if (role == TRACE_ROLE_GRANT && phil >= 0) return numbered("filosofo", phil + 1);
    return "";
}

} // namespace

std::string task_name(const TaskView &t) {
    if (t.adopted) return "principal";
    // Philosophers count from 0 in the model and from 1 in names: phil 2 is "filosofo 3".
    if (t.phil >= 0) return numbered("filosofo", t.phil + 1);
    return numbered("tarea", int(t.key));
}

std::string sem_name(const SemView &s) {
    std::string role = role_name(s.role, s.phil);
    if (!role.empty()) return role;
    return printed("0x%llx", (unsigned long long)s.addr);
}

std::string mbox_name(const MboxView &m) {
    // Ids are stored unsigned but read as signed, so 0xFFFFFFFF shows as -1.
    std::string id = std::to_string(int32_t(m.id));
    std::string role = role_name(m.role, m.phil);
    return role.empty() ? id : id + " (" + role + ")";
}

std::string key_name(const Model &m, uint32_t key) {
    // Semaphores are tried first, so a key that also matches a mailbox id is named as a semaphore.
    if (const SemView *s = m.sem_of_key(key)) return "semáforo " + sem_name(*s);
    auto it = m.mboxes().find(key);
    if (it != m.mboxes().end()) return "buzón " + mbox_name(it->second);
    return "clave " + std::to_string(int32_t(key));
}

const char *phil_state_name(int16_t state) {
    static const char *const NAMES[] = {"pensando", "hambriento", "comiendo"};
    // The bounds check keeps an unknown state from reading past NAMES.
    return state >= 0 && state <= PHIL_EATING ? NAMES[state] : "?";
}

const char *why_name(uint8_t why) {
    switch (why) {
    case TRACE_SLICE:
        return "rodaja agotada";
    case TRACE_SLEEP:
        return "duerme";
    case TRACE_BLOCK:
        return "se bloquea";
    case TRACE_EXIT:
        return "termina";
    case TRACE_VOLUNTARY:
        return "cede";
    case WHY_LOST:
        return "registros perdidos";
    default:
        return "fin del registro";
    }
}
