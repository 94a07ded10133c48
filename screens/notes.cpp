#include "notes.h"

#include <deque>
#include <mutex>

namespace {
// Never freed: a line may come from a thread that outlives static objects.
struct Waiting {
    std::mutex lock;
    std::deque<std::string> lines;
};
Waiting &waiting() {
    static Waiting *w = new Waiting;
    return *w;
}
} // namespace

void host_note_post(const std::string &line) {
    Waiting &w = waiting();
    std::lock_guard<std::mutex> hold(w.lock);
    w.lines.push_back(line);
}

bool host_note_take(std::string &line) {
    Waiting &w = waiting();
    std::lock_guard<std::mutex> hold(w.lock);
    if (w.lines.empty()) return false;
    line = std::move(w.lines.front());
    w.lines.pop_front();
    return true;
}
