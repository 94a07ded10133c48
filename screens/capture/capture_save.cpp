/*
 * Turns a video snapshot into a PNG, writes it and leaves a line saying where it went or why it
 * failed. Both entry points build the picture first, then pass it with any reason to one shared
 * save step, where an empty picture or path means failure.
 */
#include "capture.h"
#include "messages.h"
#include "snapshot.h"

#include <cstdlib>

namespace {

std::vector<uint8_t> snapshot_png(const VideoSnapshot &v, std::string &why) {
    // A graphic frame is encoded without the font, so an unreadable font file does not stop it.
    if (v.mode == MODE_GRAPHIC) return capture_frame_png(v.frame, v.dac, v.mask);
    Font font;
    if (!font_load(FONT_PATH, font, why)) return {};
    return capture_text_png(v.text, font);
}

// An empty png comes with its reason, unless the encoder failed.
std::string save(const std::vector<uint8_t> &png, std::string why, std::string &line) {
    std::string path;
    if (png.empty() && why.empty()) why = message(Msg::CAPTURE_NOT_ENCODED).text;
    if (!png.empty()) {
        const char *dir = getenv("TOVRA_CAPTURE_DIR");
        path = capture_write(dir ? dir : "", png, why);
    }
    line = path.empty() ? msg(Msg::CAPTURE_FAILED, why) : msg(Msg::CAPTURE_SAVED, path);
    return path;
}

} // namespace

std::string capture_save(const VideoSnapshot &video, std::string &line) {
    std::string why;
    std::vector<uint8_t> png = snapshot_png(video, why);
    return save(png, why, line);
}

// The panel is always drawn with the font, whatever the screen.
std::string capture_save_with_panel(const VideoSnapshot &video, const PanelText &panel,
                                    std::string &line) {
    std::string why;
    Font font;
    std::vector<uint8_t> png;
    // On a font failure png stays empty and why already holds the reason.
    if (font_load(FONT_PATH, font, why)) png = capture_panel_png(video, panel, font);
    return save(png, why, line);
}
