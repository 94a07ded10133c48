// Mode 13h in the terminal, for hosts without a window: the picture through
// libchafa, in pixels where the terminal takes them and in symbols otherwise,
// scaled to fit at 4:3, with a note of why on the last row.
#include <algorithm>
#include <memory>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

#include "front_state.h"
#include "input.h"
#include "machine.h"
#include "pace.h"
#include "panel_ansi.h"
#include "panel_view.h"
#include "screen.h"
#include "termpic.h"
#include "tty.h"

extern char **environ;

namespace {

constexpr int MIN_FRAME_MS = 40; // a scrolling banner needs no more, and a terminal can keep up
const char ENTER[] = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J";
// Cleared, with the cursor home, before the normal screen comes back: a tmux
// 3.3a pane that grew meanwhile copies rows of it onto the normal screen.
const char LEAVE[] = "\x1b[0m\x1b[H\x1b[2J\x1b[?25h\x1b[?1049l";

struct TermSize {
    int cols = 80, rows = 25;
    CellPixels cell;
    bool operator!=(const TermSize &o) const {
        return cols != o.cols || rows != o.rows || cell.w != o.cell.w || cell.h != o.cell.h;
    }
};

// Cells, and the pixels of one cell where the terminal reports them.
bool term_size(TermSize &s) {
    winsize w;
    if (ioctl(1, TIOCGWINSZ, &w) != 0 || w.ws_col == 0 || w.ws_row == 0) return false;
    s.cols = w.ws_col;
    s.rows = w.ws_row;
    s.cell = {w.ws_xpixel / w.ws_col, w.ws_ypixel / w.ws_row};
    return true;
}

void write_all(const std::string &s) { tty_write(s.data(), s.size()); }

class TerminalGraphic : public Screen {
  public:
    TerminalGraphic(const char *why, PictureSetting setting) : why_(why), setting_(setting) {}
    bool open() override;
    void close() override { tty_give_back(); }
    void refresh(const VideoSnapshot &video) override;
    void restore_async() override { tty_give_back_for_good(); }
    void resume() override;

  private:
    bool take();
    void lay_out(const TermSize &size);
    std::string note();
    std::string note_text() const;
    std::string panel(bool all, uint64_t upto);
    std::string why_, note_shown_;
    PictureSetting setting_;
    PictureKind kind_ = PictureKind::SYMBOLS;
    ColourDepth depth_ = ColourDepth::DIRECT;
    std::unique_ptr<TermPicture> picture_;
    KeyInput input_{0};
    TermSize size_;
    bool dirty_ = true;
    int64_t drawn_ms_ = 0;
    PanelView panel_;
    PanelPlace place_;
};

// The picture takes what the panel leaves; the last row is the note's.
void TerminalGraphic::lay_out(const TermSize &size) {
    size_ = size;
    place_ = panel_.place(size.cols, std::max(1, size.rows - PICTURE_NOTE_ROWS), PICTURE_NEEDS);
    int cols = std::max(1, place_.screen_cols), rows = std::max(1, place_.screen_rows);
    picture_ = make_term_picture(kind_, depth_, picture_layout(kind_, cols, rows, size.cell));
    dirty_ = true;
}

// The panel's changed cells, or all of them on a cleared terminal.
std::string TerminalGraphic::panel(bool all, uint64_t upto) {
    if (place_.where == PanelWhere::HIDDEN || !(panel_.update(upto) || all)) return "";
    std::string out =
        panel_ansi(panel_.now(), all ? nullptr : panel_.drawn(), place_.row, place_.col);
    panel_.mark_drawn();
    return out;
}

// The picture kind is settled before the terminal is taken, so that what
// gives it back (on a signal too) takes the picture's images off with it.
bool TerminalGraphic::take() {
    if (!isatty(1) || !tty_hold(1)) return false;
    TermCaps caps = term_caps(environ);
    kind_ = picture_kind(setting_, caps);
    depth_ = caps.depth;
    TermSize size;
    term_size(size);
    lay_out(size);
    tty_set_leave((picture_->leave() + LEAVE).c_str());
    tty_keys_mode();
    write_all(ENTER);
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

// What F12 said, while it is said; a clock short of its pace; otherwise why
// the picture is here, and for a panel with no room how to make it, each
// whole where the row has room for both, in shorter words where it has not.
std::string TerminalGraphic::note_text() const {
    int width = std::max(1, size_.cols - 1);
    if (!front.look.note.empty()) return text_cut(front.look.note, width);
    std::string pace = pace_note(pc_speed(), pc_speed_kept());
    if (!pace.empty()) return text_cut(pace, width);
    if (place_.where != PanelWhere::HIDDEN || !panel_shown()) return text_cut(why_, width);
    std::string brief = why_.substr(0, why_.find(':')) + ".";
    return panel_note(why_, brief, PICTURE_NEEDS, size_.cols, size_.rows, PICTURE_NOTE_ROWS, width);
}

std::string TerminalGraphic::note() {
    note_shown_ = note_text();
    return "\x1b[" + std::to_string(size_.rows) + ";1H\x1b[0m\x1b[2K" + note_shown_;
}

void TerminalGraphic::refresh(const VideoSnapshot &video) {
    TermSize size;
    bool winched = host_term_resized();
    bool resized = term_size(size) && (winched || size != size_);
    if (!resized) size = size_;
    // F9 lays the picture out again, as a resize does.
    bool moved =
        panel_.place(size.cols, std::max(1, size.rows - PICTURE_NOTE_ROWS), PICTURE_NEEDS).where !=
        place_.where;
    if (resized || moved) {
        std::string clear = picture_->leave() + "\x1b[0m\x1b[2J";
        lay_out(size);
        write_all(clear);
    }
    int64_t now = host_now_ms();
    if (now - drawn_ms_ >= MIN_FRAME_MS) {
        std::string out = picture_->draw(video, dirty_);
        out += panel(dirty_, video.records);
        if (dirty_ || note_text() != note_shown_) out += note();
        dirty_ = false;
        if (!out.empty()) {
            write_all(out);
            drawn_ms_ = now;
        }
    }
    input_.pump(video);
}

} // namespace

Screen *make_terminal_graphic(const char *why, PictureSetting setting) {
    return new TerminalGraphic(why, setting);
}
