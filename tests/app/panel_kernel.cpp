/*
 * Turns two kinds of text into the same Kernel value: the rows of a Panel, matched by regular
 * expressions, and the tab-separated lines a Python script prints for a trace. Both paths bring
 * times to milliseconds and keep tasks in the order read, since Kernel's equality compares the
 * lists in order. What a source does not give keeps its default, such as -1 for the clock.
 */
#include "panel_kernel.h"

#include <regex>
#include <sstream>

#include "shell_quote.h"
#include "tmux_session.h"

namespace {

// Plain addition works because the callers' patterns capture exactly three decimals: "12" and
// "045" give 12045.
long ms_of(const std::string &seconds, const std::string &thousandths) {
    return std::stol(seconds) * 1000 + std::stol(thousandths);
}

// What a person sees of a screen: each glyph with its colours, a blank's
} // namespace

std::ostream &operator<<(std::ostream &os, const Kernel &k) {
    os << "t " << k.clock_ms << " ms, running '" << k.running << "'\n";
    for (const Task &t : k.ring)
        os << "  ring " << t.name << " " << t.state << " " << t.wake << "\n";
    for (const Blocked &b : k.blocked)
        os << "  blocked " << b.name << " " << b.key << " " << b.what << "\n";
    return os;
}

// "12,345 s" as ms.
std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

bool Panel::paused() const { return row(0).find("en pausa") != std::string::npos; }

long Panel::ticks() const {
    std::smatch m;
    std::string r = row(1);
    return std::regex_search(r, m, std::regex("^ticks (\\d+)")) ? std::stol(m[1]) : -1;
}
std::string Panel::speed() const {
    std::smatch m;
    std::string r = row(0);
    return std::regex_search(r, m, std::regex(" s   (x\\S+)")) ? m[1].str() : "";
}
Kernel Panel::kernel() const {
    Kernel k;
    std::smatch m;
    std::string r0 = row(0);
    if (std::regex_search(r0, m, std::regex("^ t (\\d+),(\\d{3}) s")))
        k.clock_ms = ms_of(m[1], m[2]);
    // The marker is an alternation, not a character class, because it takes several bytes in
    // UTF-8. Groups 4 and 5 match only after "hasta", so " (hlt)" is accepted and dropped.
    static const std::regex task(
        "^(\u25BA| )(\\S.*?) +(ejecuta|lista|duerme)(?: \\(hlt\\)| hasta (\\d+),(\\d{3}) s)?$");
    // The name is the longest that leaves a key and two blanks before the rest.
    static const std::regex blocked("^ (\\S.*\\S) +(0x[0-9a-f]{8}|-?\\d+)  (\\S.*)$");
    enum { NONE, RING, BLOCKED } section = NONE;
    // A heading opens a section; an empty line or unindented text without the marker closes it.
    // Indented lines that fit no pattern are skipped.
    for (const std::string &line : rows) {
        if (line.rfind("anillo de tareas", 0) == 0)
            section = RING;
        else if (line.rfind("bloqueadas", 0) == 0)
            section = BLOCKED;
        else if (line.empty() || (line[0] != ' ' && line.rfind("\u25BA", 0) != 0))
            section = NONE;
        else if (section == RING && std::regex_match(line, m, task)) {
            Task t{m[2], m[3]};
            if (m[4].matched) t.wake = ms_of(m[4], m[5]);
            if (m[1] != " ") k.running = t.name;
            k.ring.push_back(t);
        } else if (section == BLOCKED && std::regex_match(line, m, blocked))
            k.blocked.push_back({m[1], m[2], m[3]});
    }
    return k;
}

Kernel kernel_from_trace(const std::string &script, const std::string &trace) {
    std::istringstream in(shell_output("python3 " + shell_quote(script) + " " + shell_quote(trace) +
                                       " --lines 2>/dev/null"));
    Kernel k;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string x; std::getline(fields, x, '\t');) f.push_back(x);
        // getline yields no empty last field, so "running" and a tab would give one field and miss
        // the size check below.
        if (line.back() == '\t') f.push_back("");
        if (f.size() == 2 && f[0] == "msclock") k.clock_ms = std::stol(f[1]);
        if (f.size() == 2 && f[0] == "running") k.running = f[1];
        // Only a sleeper's fourth field is parsed; other states get -1, as in a panel row without
        // a time.
        if (f.size() == 4 && f[0] == "ring")
            k.ring.push_back({f[1], f[2], f[2] == "duerme" ? std::stol(f[3]) : -1});
        if (f.size() == 4 && f[0] == "blocked") k.blocked.push_back({f[1], f[2], f[3]});
    }
    return k;
}
