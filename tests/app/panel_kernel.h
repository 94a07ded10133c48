// The kernel's tasks as the panel shows them and as the trace tells them,
// for the end-to-end tests that hold one against the other.
#pragma once

#include <ostream>
#include <string>
#include <vector>

struct Task {
    std::string name, state; // state: ejecuta, lista or duerme
    long wake = -1;          // ms, for a sleeper
    bool operator==(const Task &o) const {
        return name == o.name && state == o.state && wake == o.wake;
    }
};
struct Blocked {
    std::string name, key, what;
    bool operator==(const Blocked &o) const {
        return name == o.name && key == o.key && what == o.what;
    }
};
struct Kernel {
    long clock_ms = -1;
    std::string running;
    std::vector<Task> ring;
    std::vector<Blocked> blocked;
    bool operator==(const Kernel &o) const {
        return clock_ms == o.clock_ms && running == o.running && ring == o.ring &&
               blocked == o.blocked;
    }
};

std::ostream &operator<<(std::ostream &os, const Kernel &k);

// The panel's rows as UTF-8, without trailing blanks.
struct Panel {
    std::vector<std::string> rows;
    std::string row(int r) const { return r < int(rows.size()) ? rows[size_t(r)] : ""; }
    bool paused() const;
    long ticks() const; // -1 when the row does not say
    std::string speed() const;
    // The clock, the ring and the blocked tasks, as read off the cells.
    Kernel kernel() const;
};

// The kernel as kernel_state.py (at `script`) rebuilds it from the trace
// written so far.
Kernel kernel_from_trace(const std::string &script, const std::string &trace);
std::string trimmed(std::string s);
