// Names in Spanish, as the program writes its own: "principal", "filosofo 3".
#include "observe.h"
#include "text.h"

#include <cstdio>

namespace {

std::string numbered(const char *what, int n) { return printed("%s %d", what, n); }

std::string role_name(uint8_t role, int16_t phil) {
    if (role == TRACE_ROLE_LOCK) return "mutex";
    if (role == TRACE_ROLE_GRANT && phil >= 0) return numbered("filosofo", phil + 1);
    return "";
}

} // namespace

std::string task_name(const TaskView &t) {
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
    std::string id = std::to_string(int32_t(m.id));
    std::string role = role_name(m.role, m.phil);
    return role.empty() ? id : id + " (" + role + ")";
}

std::string key_name(const Model &m, uint32_t key) {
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
const WhyNames WHYS[] = {
    {"?", "fin del registro"}, {"rodaja", "rodaja agotada"}, {"duerme", "duerme"},
    {"bloquea", "se bloquea"}, {"termina", "termina"},       {"cede", "cede"},
};
static_assert(sizeof WHYS / sizeof *WHYS == TRACE_VOLUNTARY + 1, "a name for every reason");
} // namespace

const char *why_word(uint8_t why) { return why <= TRACE_VOLUNTARY ? WHYS[why].word : "?"; }

const char *why_name(uint8_t why) {
    if (why == WHY_LOST) return "registros perdidos";
    return why <= TRACE_VOLUNTARY ? WHYS[why].phrase : WHYS[0].phrase;
}
