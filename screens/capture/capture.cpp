/*
 * Turns copies of the video memory into PNG data and writes it to a new numbered file. A graphic
 * frame already holds palette indices, so it needs only its DAC colours converted; text cells are
 * first drawn as colour numbers 0-15 for TEXT_RGB. A capture with the panel may mix both palettes,
 * so its two halves are resolved to 24-bit colour in one shared buffer. Drawing and writing meet
 * only in the PNG bytes, and an empty result is reported by capture_write.
 */
#include "capture.h"
#include "messages.h"

#include "png_indexed.h"
#include "snapshot.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

void dac_to_rgb(const uint8_t dac[DAC_BYTES], uint8_t mask, uint8_t rgb[DAC_BYTES]) {
    // The mask acts on the index, not on the colour: with mask 0x0F, pixel value 0x12 shows DAC
    // entry 2.
    for (int i = 0; i < 256; i++)
        for (int c = 0; c < 3; c++) rgb[i * 3 + c] = dac_widen(dac[(i & mask) * 3 + c]);
}

std::vector<uint8_t> capture_frame_png(const uint8_t frame[FRAME_BYTES],
                                       const uint8_t dac[DAC_BYTES], uint8_t mask) {
    uint8_t rgb[DAC_BYTES];
    dac_to_rgb(dac, mask, rgb);
    return png_indexed(FRAME_W, FRAME_H, frame, rgb, 256);
}

const uint8_t TEXT_RGB[16 * 3] = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0xAA, 0x00, 0xAA, 0x00, 0x00, 0xAA, 0xAA, 0xAA, 0x00, 0x00, 0xAA,
    0x00, 0xAA, 0xAA, 0x55, 0x00, 0xAA, 0xAA, 0xAA, 0x55, 0x55, 0x55, 0x55, 0x55, 0xFF, 0x55, 0xFF,
    0x55, 0x55, 0xFF, 0xFF, 0xFF, 0x55, 0x55, 0xFF, 0x55, 0xFF, 0xFF, 0xFF, 0x55, 0xFF, 0xFF, 0xFF};

// Bit 7 of the attribute blinks on the adapter; a capture shows the visible phase.
void cells_render(const uint8_t *cells, int cols, int rows, const Font &font, uint8_t *out,
                  int stride) {
    for (int cell = 0; cell < cols * rows; cell++) {
        const uint8_t *glyph = font.glyph[cells[cell * 2]];
        // Attribute 0x1E gives foreground 14, yellow, on background 1, blue.
        uint8_t attr = cells[cell * 2 + 1], fg = attr & 15, bg = (attr >> 4) & 7;
        // With 80 columns, cell 81 starts one character row down and one character to the right.
        uint8_t *at = out + (cell / cols) * FONT_H * stride + (cell % cols) * FONT_W;
        // The highest bit of a glyph row is its leftmost pixel, so shifting by x brings the bit of
        // column x to 0x80.
        for (int y = 0; y < FONT_H; y++)
            for (int x = 0; x < FONT_W; x++) at[y * stride + x] = (glyph[y] << x) & 0x80 ? fg : bg;
    }
}

void text_render(const uint8_t page[TEXT_PAGE_BYTES], const Font &font,
                 uint8_t out[TEXT_W * TEXT_H]) {
    cells_render(page, TEXT_COLS, TEXT_ROWS, font, out, TEXT_W);
}

std::vector<uint8_t> capture_text_png(const uint8_t page[TEXT_PAGE_BYTES], const Font &font) {
    std::vector<uint8_t> pixels(TEXT_W * TEXT_H);
    text_render(page, font, pixels.data());
    return png_indexed(TEXT_W, TEXT_H, pixels.data(), TEXT_RGB, 16);
}

namespace {

// The screen's part of a capture with the panel: the picture of each pixel
// at (x, y) of its 640 x 400.
void screen_rgb(const VideoSnapshot &v, const Font &font, uint8_t *rgb) {
    if (v.mode == MODE_GRAPHIC) {
        uint8_t colours[DAC_BYTES];
        dac_to_rgb(v.dac, v.mask, colours);
        // Halving both coordinates doubles each pixel: (639, 399) reads frame pixel (319, 199).
        // Rows are WITH_PANEL_W apart because the panel shares the buffer.
        for (int y = 0; y < TEXT_H; y++)
            for (int x = 0; x < TEXT_W; x++)
                memcpy(rgb + (y * WITH_PANEL_W + x) * 3,
                       colours + v.frame[(y / 2) * FRAME_W + x / 2] * 3, 3);
        return;
    }
    std::vector<uint8_t> text(TEXT_W * TEXT_H);
    text_render(v.text, font, text.data());
    for (int y = 0; y < TEXT_H; y++)
        for (int x = 0; x < TEXT_W; x++)
            memcpy(rgb + (y * WITH_PANEL_W + x) * 3, TEXT_RGB + text[y * TEXT_W + x] * 3, 3);
}

} // namespace

std::vector<uint8_t> capture_panel_png(const VideoSnapshot &video, const PanelText &panel,
                                       const Font &font) {
    std::vector<uint8_t> rgb(size_t(WITH_PANEL_W) * WITH_PANEL_H * 3);
    screen_rgb(video, font, rgb.data());
    std::vector<uint8_t> cells(size_t(PANEL_W) * PANEL_H);
    cells_render(panel.cells, PANEL_COLS, PANEL_ROWS, font, cells.data(), PANEL_W);
    // TEXT_W moves each row past the screen's pixels, so neither half overwrites the other.
    for (int y = 0; y < PANEL_H; y++)
        for (int x = 0; x < PANEL_W; x++)
            memcpy(&rgb[(size_t(y) * WITH_PANEL_W + TEXT_W + x) * 3],
                   TEXT_RGB + cells[size_t(y) * PANEL_W + x] * 3, 3);
    return png_rgb(WITH_PANEL_W, WITH_PANEL_H, rgb.data());
}

namespace {

// In the user's language, as every other line of the program.
std::string reason(int err) {
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        return message(Msg::FILE_NO_FOLDER).text;
    case EACCES:
    case EPERM:
        return message(Msg::CAPTURE_NO_PERMISSION).text;
    case EROFS:
        return message(Msg::CAPTURE_READ_ONLY).text;
    case ENOSPC:
    case EDQUOT:
        return message(Msg::FILE_DISK_FULL).text;
    default:
        return strerror(err);
    }
}

bool write_all(int fd, const std::vector<uint8_t> &data) {
    size_t done = 0;
    // One write may take only part of the data, so the loop goes on from what was taken. An
    // interrupted call is repeated, and a result of 0 counts as failure so that the loop cannot
    // run forever.
    while (done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

} // namespace

std::string capture_write(const std::string &dir, const std::vector<uint8_t> &png,
                          std::string &why) {
    // Refused before any file is created, so a failed encoding uses up no number.
    if (png.empty()) return why = message(Msg::CAPTURE_NOT_ENCODED).text, "";
    for (int n = 1; n <= 99999; n++) {
        char name[32];
        snprintf(name, sizeof name, "capture-%04d.png", n);
        std::string path = dir.empty() ? name : dir + "/" + name;
        // O_EXCL makes the test for an existing file and its creation one step, so two programs
        // saving at once cannot take the same name.
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return why = reason(errno) + " (" + path + ")", "";
        bool ok = write_all(fd, png);
        // Kept at once, because close may change errno. A failing close matters only if the
        // writing succeeded; otherwise the first reason stands.
        int err = errno;
        if (close(fd) != 0 && ok) ok = false, err = errno;
        if (ok) return path;
        // Removes the incomplete file, which would otherwise pass for a capture and hold its
        // number.
        unlink(path.c_str());
        return why = reason(err) + " (" + path + ")", "";
    }
    return why = message(Msg::CAPTURE_NO_NAMES).text, "";
}
