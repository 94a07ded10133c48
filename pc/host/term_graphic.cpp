// Mode 13h in the terminal, for hosts without a window: half blocks in
// 24-bit colour, scaled to fit, with a note of why on the last row.
#include <algorithm>
#include <cstring>
#include <string>
#include <unistd.h>

#include "halfblock.h"
#include "input.h"
#include "machine.h"
#include "screens.h"
#include "tty.h"

namespace {

constexpr int FRAME = 320 * 200;
constexpr int MIN_FRAME_MS = 40; // a scrolling banner needs no more, and a terminal can keep up
const char ENTER[] = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J";
const char LEAVE[] = "\x1b[0m\x1b[?25h\x1b[?1049l";

void write_all(const std::string &s) {
    tty_write(s.data(), s.size());
}

class TerminalGraphic : public Screen {
  public:
    explicit TerminalGraphic(const char *why) : why_(why) {}
    bool open() override;
    void close() override { tty_give_back(); }
    bool refresh() override;
    void restore_async() override { tty_give_back(); }

  private:
    bool changed();
    void draw();
    std::string why_;
    KeyInput input_{0};
    uint8_t frame_[FRAME];
    uint8_t dac_[768];
    uint8_t mask_ = 0;
    int cols_ = 0, rows_ = 0;
    bool dirty_ = true;
    int64_t drawn_ms_ = 0;
};

bool TerminalGraphic::open() {
    if (!isatty(1) || !tty_hold(1)) return false;
    tty_set_leave(LEAVE);
    tty_keys_mode();
    write_all(ENTER);
    dirty_ = true;
    return true;
}

bool TerminalGraphic::changed() {
    uint8_t dac[768];
    pc_dac_read(dac);
    bool c = memcmp(frame_, pc_frame(), FRAME) != 0 || memcmp(dac_, dac, 768) != 0 ||
             mask_ != pc_dac_mask();
    return c;
}

void TerminalGraphic::draw() {
    memcpy(frame_, pc_frame(), FRAME);
    pc_dac_read(dac_);
    mask_ = pc_dac_mask();
    int picture_rows = rows_ > 1 ? rows_ - 1 : 1;
    std::string out = halfblock_render(frame_, dac_, mask_, halfblock_fit(cols_, picture_rows));
    out += "\x1b[" + std::to_string(rows_) + ";1H\x1b[2K" + why_.substr(0, size_t(cols_));
    write_all(out);
}

bool TerminalGraphic::refresh() {
    int cols, rows;
    if (host_term_size(1, &cols, &rows) && (cols != cols_ || rows != rows_)) {
        cols_ = cols;
        rows_ = rows;
        write_all("\x1b[0m\x1b[2J");
        dirty_ = true;
    }
    int64_t now = host_now_ms();
    if (now - drawn_ms_ >= MIN_FRAME_MS && (dirty_ || changed())) {
        draw();
        drawn_ms_ = now;
        dirty_ = false;
    }
    input_.pump();
    return true;
}

} // namespace

Screen *make_terminal_graphic_note(const char *why) {
    return new TerminalGraphic(why);
}
Screen *make_terminal_graphic() {
    return make_terminal_graphic_note("Sin pantalla grafica: la escena se dibuja en el terminal.");
}
