/*
 * Saves a snapshot as a PNG, encoded according to its video mode, in the directory
 * TOVRA_CAPTURE_DIR names, and leaves in line the sentence that tells the user the path or the
 * reason for failure.
 */
#include "capture.h"
#include "snapshot.h"

#include <cstdlib>

namespace {

std::vector<uint8_t> snapshot_png(const VideoSnapshot &v, std::string &why) {
    if (v.mode == MODE_GRAPHIC) return capture_frame_png(v.frame, v.dac, v.mask);
    Font font;
    if (!font_load(FONT_PATH, font, why)) return {};
    return capture_text_png(v.text, font);
}

} // namespace

std::string capture_save(const VideoSnapshot &video, std::string &line) {
    std::string why;
    std::vector<uint8_t> png = snapshot_png(video, why);
    std::string path;
    // When the font fails to load, skipping capture_write keeps that reason in why.
    if (!png.empty()) {
        const char *dir = getenv("TOVRA_CAPTURE_DIR");
        path = capture_write(dir ? dir : "", png, why);
    }
    line = path.empty() ? "No se pudo guardar la captura: " + why : "Captura guardada en " + path;
    return path;
}
