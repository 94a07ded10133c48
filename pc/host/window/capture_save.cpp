/*
 * Saves what the virtual PC shows now as a PNG. The video mode picks the 320 x 200 frame or the
 * text page, which is copied before it is encoded, and the caller gets the path written, or an
 * empty string on failure.
 */
#include "../screen.h"
#include "capture.h"

#include "../../machine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// A terminal that a front end is drawing must not get stray lines.
void note(const std::string &line) {
    if (!isatty(STDERR_FILENO)) fprintf(stderr, "%s\n", line.c_str());
}

std::vector<uint8_t> current_png(std::string &why) {
    if (pc_video_mode() == 0x13) {
        std::vector<uint8_t> frame(pc_frame(), pc_frame() + 64000);
        uint8_t dac[768];
        pc_dac_read(dac);
        return capture_frame_png(frame.data(), dac, pc_dac_mask());
    }
    Font font;
    if (!font_load(FONT_PATH, font, why)) return {};
    uint8_t page[4000];
    memcpy(page, pc_text_page(), sizeof page);
    return capture_text_png(page, font);
}

} // namespace

std::string capture_save() {
    std::string why;
    std::vector<uint8_t> png = current_png(why);
    std::string path;
    // Without an image, as when the font does not load, path stays empty and ends in the same note
    // as a failed write.
    if (!png.empty()) {
        const char *dir = getenv("TOVRA_CAPTURE_DIR");
        path = capture_write(dir ? dir : "", png, why);
    }
    if (path.empty()) note("No se pudo guardar la captura: " + why);
    return path;
}
