// Mode 13h in the terminal, for hosts without a window: half blocks in
// 24-bit colour, scaled to fit, with a note of why on the last row.
#include <algorithm>
#include <cstring>
#include <string>
#include <unistd.h>

#include "halfblock.h"
#include "input.h"
#include "machine.h"
#include "screen.h"
#include "state.h"
#include "tty.h"

namespace {

constexpr int MIN_FRAME_MS = 40; // a scrolling banner needs no more, and a terminal can keep up
const char ENTER[] = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J";
// Cleared, with the cursor home, before the normal screen comes back: a tmux
// 3.3a pane that grew meanwhile copies rows of it onto the normal screen.
const char LEAVE[] = "\x1b[0m\x1b[H\x1b[2J\x1b[?25h\x1b[?1049l";

void write_all(const std::string &s) { tty_write(s.data(), s.size()); }

class TerminalGraphic : public Screen {
  public:
    explicit TerminalGraphic(const char *why) : why_(why) {}
    bool open() override;
    void close() override { tty_give_back(); }
    void refresh(const VideoSnapshot &video) override;
    void restore_async() override { tty_give_back_for_good(); }
    void resume() override;

  private:
    bool take();
    bool differs(const VideoSnapshot &video) const {
        return memcmp(shown_.frame, video.frame, FRAME_BYTES) != 0 || !same_palette(shown_, video);
    }
    void draw(const VideoSnapshot &video);
    std::string why_, note_shown_;
    KeyInput input_{0};
    VideoSnapshot shown_; // its frame, DAC and mask are what the terminal shows
    int cols_ = 0, rows_ = 0;
    bool dirty_ = true;
    int64_t drawn_ms_ = 0;
};

bool TerminalGraphic::take() {
    if (!isatty(1) || !tty_hold(1)) return false;
    tty_set_leave(LEAVE);
    tty_keys_mode();
    write_all(ENTER);
    dirty_ = true;
    return true;
}

bool TerminalGraphic::open() { return take(); }

// Taken again after SIGTSTP gave it back; after a plain stop, the shell's
// modes and lines are undone.
void TerminalGraphic::resume() {
    if (!tty_held()) {
        take();
        return;
    }
    tty_keys_mode();
    write_all(ENTER);
    dirty_ = true;
}

void TerminalGraphic::draw(const VideoSnapshot &video) {
    memcpy(shown_.frame, video.frame, FRAME_BYTES);
    memcpy(shown_.dac, video.dac, DAC_BYTES);
    shown_.mask = video.mask;
    int picture_rows = rows_ > 1 ? rows_ - 1 : 1;
    std::string out =
        halfblock_render(shown_.frame, shown_.dac, shown_.mask, halfblock_fit(cols_, picture_rows));
    const std::string &note = front.look.note.empty() ? why_ : front.look.note;
    note_shown_ = front.look.note;
    out += "\x1b[" + std::to_string(rows_) + ";1H\x1b[2K" + note.substr(0, size_t(cols_));
    write_all(out);
}

void TerminalGraphic::refresh(const VideoSnapshot &video) {
    int cols, rows;
    if (host_term_size(1, &cols, &rows) && (cols != cols_ || rows != rows_)) {
        cols_ = cols;
        rows_ = rows;
        write_all("\x1b[0m\x1b[2J");
        dirty_ = true;
    }
    int64_t now = host_now_ms();
    if (now - drawn_ms_ >= MIN_FRAME_MS &&
        (dirty_ || differs(video) || front.look.note != note_shown_)) {
        draw(video);
        drawn_ms_ = now;
        dirty_ = false;
    }
    input_.pump(video);
}

} // namespace

Screen *make_terminal_graphic(const char *why) { return new TerminalGraphic(why); }
