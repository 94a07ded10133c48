// What the deadlock tests read back, shared by the tmux and the window test:
// the facts deadlock_trace.py finds in a run's files, a panel row trimmed,
// and a panel time in milliseconds.
#pragma once

#include <map>
#include <sstream>
#include <string>

#include "shell_quote.h"
#include "tmux_session.h"

// deadlock_trace.py's "name=value" lines for the trace (and the report).
inline std::map<std::string, std::string> deadlock_facts(const std::string &trace,
                                                         const std::string &report = "") {
    std::string cmd = "python3 " + shell_quote(DEADLOCK_TRACE) + " " + shell_quote(trace);
    if (!report.empty()) cmd += " " + shell_quote(report);
    std::map<std::string, std::string> out;
    std::istringstream in(shell_output(cmd));
    for (std::string line; std::getline(in, line);) {
        size_t eq = line.find('=');
        if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return out;
}

inline std::string trim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    return s;
}

// "12,345 s" as milliseconds; -1 where there is no comma.
inline long ms_of(const std::string &s) {
    size_t comma = s.find(',');
    if (comma == std::string::npos) return -1;
    return std::stol(s.substr(0, comma)) * 1000 + std::stol(s.substr(comma + 1, 3));
}
