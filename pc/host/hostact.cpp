#include "hostact.h"

#include "capture.h"
#include "machine.h"
#include "panel.h"

namespace {

// As it is at this moment, not as the screen last drew it.
std::string capture_with_panel(const VideoSnapshot &video, std::string &line) {
    PanelText panel;
    uint64_t never = 0;
    panel_fill(panel, &never);
    return capture_save_with_panel(video, panel, line);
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
