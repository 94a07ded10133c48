#include "hostact.h"

#include "capture.h"
#include "machine.h"
#include "panel.h"

#include <memory>
#include <unistd.h>

namespace {

// Between two changes of the system, a look finds one within a few of its
// ticks; one that finds none in this long is taken as it is.
constexpr int WHOLE_TRIES = 500;

// One instant: the screen and the panel of the same records, at a moment
// when the screen shows every change the system had made, not one it was
// still drawing. The look's snapshot is taken when it is such a moment,
// else a new one until it is.
std::string capture_with_panel(const VideoSnapshot &video, std::string &line) {
    PanelText panel;
    uint64_t never = 0;
    bool whole = false;
    panel_fill(panel, &never, video.records, &whole);
    if (whole) return capture_save_with_panel(video, panel, line);
    auto fresh = std::make_unique<VideoSnapshot>();
    for (int i = 0; i < WHOLE_TRIES && !whole; i++) {
        if (i > 0) usleep(1000);
        video_snapshot(*fresh);
        never = 0;
        panel_fill(panel, &never, fresh->records, &whole);
    }
    return capture_save_with_panel(*fresh, panel, line);
}

// A trace that is being written marks the capture among its records.
std::string told(const std::string &file) {
    if (!file.empty()) pc_capture_taken(file.c_str());
    return file;
}

} // namespace

std::string host_act(HostAction action, const VideoSnapshot &video, std::string &line) {
    line.clear();
    switch (action) {
    case HostAction::NONE:
        break;
    case HostAction::CAPTURE:
        return told(capture_save(video, line));
    case HostAction::CAPTURE_PANEL:
        return told(capture_with_panel(video, line));
    case HostAction::PAUSE:
        pc_clock_pause(!pc_clock_paused());
        break;
    case HostAction::STEP:
        // Running, the first press stops the clock where it is.
        if (!pc_clock_step()) pc_clock_pause(true);
        break;
    case HostAction::SLOWER:
        pc_clock_faster(-1);
        break;
    case HostAction::FASTER:
        pc_clock_faster(1);
        break;
    case HostAction::PANEL:
        panel_show(!panel_shown());
        break;
    }
    return "";
}
