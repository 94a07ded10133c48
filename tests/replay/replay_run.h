// A run recorded with captures at known ticks, and its replay driven as a
// person drives it: both headless, keys on standard input, screens read
// from their F12 and F4 captures.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "panel_kernel.h"
#include "x11_session.h"

namespace keys {
constexpr const char *F4 = "\x1bOS", *F6 = "\x1b[17~", *F12 = "\x1b[24~", *RIGHT = "\x1b[C",
                     *LEFT = "\x1b[D", *HOME = "\x1b[H", *END = "\x1b[F", *PGDN = "\x1b[6~";
}

std::string file_bytes(const std::string &path);
// Lines of the trace that a replay reads, and where its captures stand.
struct TraceMarks {
    std::vector<size_t> at;        // records before each capture
    std::vector<std::string> file; // what each capture was saved as
    size_t records = 0;
};
TraceMarks trace_marks(const std::string &trace);
// The trace's lines up to its capture k (from 0), in a file of its own.
std::string trace_until(const std::string &trace, size_t k, const std::string &out);

// The program paused from the start, `ticks[i]` single ticks into the run
// before its capture i; ended with ESC.
struct LiveRecording {
    std::string dir, trace;
    std::vector<std::string> shots; // the captures' paths
};
bool record_run(const std::string &prog, const std::vector<std::string> &args,
                const std::vector<int> &ticks, LiveRecording &rec, std::string &why);

class ReplayRun {
  public:
    ReplayRun(const std::string &trace, const std::vector<std::string> &env = {});
    ~ReplayRun();
    // Presses the key and returns the capture it saves (F12 or F4).
    std::string shot(const char *key);
    Panel panel(); // through an F4 capture
    // The replay's place and size as its panel says them; -1 when it does not.
    static long place(const Panel &p);
    static long total(const Panel &p);
    // Presses `key` (none when empty) and waits until the panel stands at a
    // place for which `ok` holds; that panel.
    bool move(const std::string &key, const std::function<bool(long)> &ok, Panel &p);
    void keys(const std::string &k) { child->write_bytes(k); }
    int end(); // ESC; the exit status
    std::string output() const;
    std::string dir;

  private:
    std::unique_ptr<Child> child;
    int taken = 0;
};
