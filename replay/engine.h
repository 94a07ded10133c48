// A recorded run under the student's hand: the kernel as observe/'s model
// rebuilds it, and the screen as the program's own display code draws it,
// at any record of the run. Checkpoints of both, kept while the run is first
// read, make a jump to any instant cost at most one interval of records.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "banner.h"
#include "live.h"
#include "observe.h"
#include "trace_read.h"

// Records between checkpoints: a jump re-applies fewer than this many.
constexpr size_t REPLAY_INTERVAL = 2048;

// The screen set up as the recorded run's program set it up: the text page,
// or mode 13h with the pictures the run names (below `dir` when given, else
// as named) and the table's palette.
void replay_screen(const RecordedRun &run, const std::string &dir = "");

class Replay {
  public:
    // Draws the start and keeps the checkpoints; "" or why the records
    // contradict each other. The pictures must be loaded for a picture run.
    std::string load(const RecordedRun &run);
    // The model and the screen after the first `pos` records (0 to size()).
    void seek(size_t pos);
    size_t pos() const { return at; }
    size_t size() const { return events.size(); }
    const Model &model() const { return m; }
    const LiveWatch &watch() const { return w; }
    const Event &event(size_t i) const { return events[i]; }
    uint32_t last_ms() const { return end_ms; }

    // Where a tick of the run begins: just before its record. The next one
    // after pos (size() when none), the last one before it (0 when none).
    size_t next_tick(size_t pos) const;
    size_t prev_tick(size_t pos) const;
    // The tick at which the kernel's clock reaches `ms`.
    size_t at_ms(uint32_t ms) const;
    const std::vector<Capture> &captures() const { return marks; }

  private:
    struct Display : Listener {
        bool text = false;
        std::vector<BannerSegment> banner;
        bool stale = false; // the states changed since they were drawn
        void settle();
        void phil_changed(const Model &, int i, int16_t, const Stamp &) override;
        void shown(const Model &, const TraceRecord &) override;
    };
    struct Checkpoint {
        Model model;
        LiveWatch watch;
        int16_t states[PHILS];
        std::vector<uint8_t> video;
    };
    void save(Checkpoint &c) const;
    void restore(const Checkpoint &c);
    void apply(size_t i);
    void start_screen();

    std::vector<Event> events;
    std::vector<size_t> ticks; // indices of the tick records
    std::vector<Capture> marks;
    std::vector<std::string> banner_texts;
    std::vector<Checkpoint> checkpoints; // checkpoint k is after k * REPLAY_INTERVAL records
    Model m;
    LiveWatch w;
    Display d;
    size_t at = 0;
    uint32_t end_ms = 0;
};
