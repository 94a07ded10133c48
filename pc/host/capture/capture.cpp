/*
 * Turns a graphic frame or a text page into an indexed PNG in memory, and writes such a picture to
 * a new numbered file. Both kinds end in png_indexed: a frame takes its palette from the DAC,
 * while a text page is first drawn with a font in sixteen fixed colours. Writing is a separate
 * step, which reports failure as an empty path and a reason for the user.
 */
#include "capture.h"

#include "png_indexed.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

// The mask is applied to the index here, so the frame's bytes can go into the picture unchanged:
// with mask 0x0F, entry 0x35 gets the colour of DAC entry 5.
void dac_to_rgb(const uint8_t dac[DAC_BYTES], uint8_t mask, uint8_t rgb[DAC_BYTES]) {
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
void text_render(const uint8_t page[TEXT_PAGE_BYTES], const Font &font,
                 uint8_t out[TEXT_W * TEXT_H]) {
    for (int cell = 0; cell < TEXT_COLS * TEXT_ROWS; cell++) {
        const uint8_t *glyph = font.glyph[page[cell * 2]];
        // Attribute 0x1E, for example, gives foreground 14 on background 1.
        uint8_t attr = page[cell * 2 + 1], fg = attr & 15, bg = (attr >> 4) & 7;
        uint8_t *at = out + (cell / TEXT_COLS) * FONT_H * TEXT_W + (cell % TEXT_COLS) * FONT_W;
        // Bit 7 of a glyph row is its leftmost pixel.
        for (int y = 0; y < FONT_H; y++)
            for (int x = 0; x < FONT_W; x++) at[y * TEXT_W + x] = (glyph[y] << x) & 0x80 ? fg : bg;
    }
}

std::vector<uint8_t> capture_text_png(const uint8_t page[TEXT_PAGE_BYTES], const Font &font) {
    std::vector<uint8_t> pixels(TEXT_W * TEXT_H);
    text_render(page, font, pixels.data());
    return png_indexed(TEXT_W, TEXT_H, pixels.data(), TEXT_RGB, 16);
}

namespace {

// In the user's language, as every other line of the program.
std::string reason(int err) {
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        return "la carpeta no existe";
    case EACCES:
    case EPERM:
        return "no hay permiso para escribir en la carpeta";
    case EROFS:
        return "la carpeta es de solo lectura";
    case ENOSPC:
    case EDQUOT:
        return "no queda sitio en el disco";
    default:
        return strerror(err);
    }
}

// A write may take only part of the data, so the next one goes on from there; an interrupted one
// is simply repeated.
bool write_all(int fd, const std::vector<uint8_t> &data) {
    size_t done = 0;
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
    if (png.empty()) return why = "no se pudo codificar la imagen", "";
    for (int n = 1; n <= 99999; n++) {
        char name[32];
        snprintf(name, sizeof name, "capture-%04d.png", n);
        std::string path = dir.empty() ? name : dir + "/" + name;
        // O_EXCL makes finding a free name and creating the file one step, so an existing capture
        // is never overwritten, even when two programs save at once.
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return why = path + ": " + reason(errno), "";
        bool ok = write_all(fd, png);
        // Saved now, as close and unlink may change errno.
        int err = errno;
        if (close(fd) != 0 && ok) ok = false, err = errno;
        if (ok) return path;
        // A partial picture is removed, which also frees its number.
        unlink(path.c_str());
        return why = path + ": " + reason(err), "";
    }
    return why = "no quedan nombres libres para capturas", "";
}
