// What the live panel shows beside the system's screen, from the model
// alone: the kernel and the philosophers as the records have told them so
// far, in Spanish, as the text cells of the virtual PC's panel surface. The
// same records and clock always give the same cells.
#pragma once

#include <deque>

#include "observe.h"
#include "panel.h"

// The panel's rates, which the model does not keep: over the last
// LIVE_WINDOW ticks, so that they change only at a tick.
constexpr size_t LIVE_WINDOW = 20;

class LiveWatch : public Listener {
  public:
    void ticked(const Model &m) override;
    void halted(const Model &m, uint32_t task, bool scheduler, const Stamp &from) override;
    // False until the window is full: over fewer ticks, the first after a
    // paused start would say far more than the run does.
    bool switch_rate(double *per_s) const; // a second of the virtual clock
    bool idle_share(double *share) const;  // of the host's time, 0 to 1

  private:
    struct Sample {
        uint32_t ms;
        uint64_t switches, ns, halt_ns;
    };
    std::deque<Sample> samples;
    uint64_t halt_ns = 0;
};

// The virtual PC's clock, as the panel tells it.
struct LiveClock {
    bool paused = false;
    double speed = 1;
    double kept = 0; // the speed reached over the last second or so; 0: as asked
};

// Rows from the top: the clock, the kernel's figures, the ready ring from
// its head and the blocked tasks, the semaphores or mailboxes, the
// philosophers, the forks; the host's keys in the last two.
void live_render(const Model &m, const LiveWatch &w, const LiveClock &c, PanelText &out);

// How the panel writes a moment of msclock ("12,345 s") and a speed ("x1/4").
std::string live_seconds(uint32_t ms);
std::string live_speed(double speed);
