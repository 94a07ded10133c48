// Mode 3 in the terminal through ncursesw: the 80 x 25 page, code page 437 as
// Unicode, the 16 colours; keys read raw from standard input.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#define NCURSES_NOMACROS // curses macros would rename Screen::refresh
#include <curses.h>
#include <string>
#include <term.h>
#include <unistd.h>
#include <vector>

#include "cp437.h"
#include "front_state.h"
#include "input.h"
#include "machine.h"
#include "messages.h"
#include "pace.h"
#include "panel_view.h"
#include "screen.h"
#include "termtype.h"
#include "tty.h"
#include "utf8.h"

namespace {

// A capture's line stands on the banner's row, where there is no note row,
// this long.
constexpr int64_t BANNER_NOTE_MS = 4000;
constexpr int BANNER_ROW = TEXT_ROWS - 1;
constexpr uint8_t A_OVER = 0x70;

// Code page 437 cells of UTF-8 text, at most `width`.
std::vector<uint8_t> cp437_cells(const std::string &utf8, size_t width) {
    std::vector<uint8_t> out;
    const uint8_t *p = reinterpret_cast<const uint8_t *>(utf8.data()), *end = p + utf8.size();
    while (p < end && out.size() < width) {
        char32_t cp;
        uint8_t code;
        if (!utf8_next(p, end, &cp) || !cp437_code(cp, &code)) code = '?';
        out.push_back(code);
    }
    return out;
}
// The PC's colour numbers in curses' order (PC 1 is blue, curses 1 is red).
const short CURSES_OF_PC[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                               COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// A capability as bytes to write, without the delays ($<5>) that only
// tputs knows how to keep; the give-back writes them from a signal handler.
std::string terminfo(const char *cap) {
    char *s = tigetstr(cap);
    std::string out = (s && s != reinterpret_cast<char *>(-1)) ? s : "";
    for (size_t at; (at = out.find("$<")) != std::string::npos;) {
        size_t end = out.find('>', at);
        out.erase(at, end == std::string::npos ? std::string::npos : end - at + 1);
    }
    return out;
}

class TerminalText : public Screen {
  public:
    bool open() override;
    void close() override;
    void refresh(const VideoSnapshot &video) override;
    void restore_async() override { tty_give_back_for_good(); }
    void resume() override;

  private:
    bool start_curses(const std::string &name);
    void init_colours();
    void draw(const uint8_t *page, bool all);
    void draw_cell(int col, int row, uint8_t ch, uint8_t attr);
    void draw_note(bool all);
    void draw_small();
    std::vector<uint8_t> banner_row(const uint8_t *page);
    void draw_panel(bool all);
    void place_panel();
    int note_row() const;
    std::string note_text() const;
    SCREEN *scr_ = nullptr;
    FILE *out_ = nullptr;
    KeyInput input_{0};
    uint8_t shown_[TEXT_PAGE_BYTES];
    std::string leave_, note_shown_;
    std::vector<uint8_t> over_shown_; // drawn over the banner's row
    bool intro_done_ = false;         // the banner has reached the keys' line
    bool bright_ = false, colour_ = false;
    int pair_base_ = 0;
    int cols_ = 0, rows_ = 0;
    bool dirty_ = true;
    PanelView panel_;
    PanelPlace place_;
};

// Called inside an output scope: newterm already writes to the terminal.
bool TerminalText::start_curses(const std::string &name) {
    int fd = dup(1);
    out_ = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (!out_) {
        if (fd >= 0) ::close(fd);
        return false;
    }
    scr_ = newterm(name.c_str(), out_, stdin);
    if (!scr_) {
        fclose(out_);
        out_ = nullptr;
        return false;
    }
    set_term(scr_);
    cbreak();
    noecho();
    nonl();
    typeahead(-1); // keys are read by us, never by curses
    curs_set(0);
    // The alternate screen is cleared and the cursor sent home before it is
    // left: a tmux 3.3a pane that grew meanwhile copies rows of it onto the
    // normal screen otherwise, and endwin, which leaves the cursor on the last
    // row, is not used.
    leave_ = terminfo("clear") + terminfo("sgr0") + terminfo("cnorm") + terminfo("rmcup");
    tty_set_leave(leave_.c_str());
    return true;
}

// A terminal whose description is missing is drawn with a plain one; one
// that cannot place the cursor is refused before the choice (choose.h).
bool TerminalText::open() {
    if (!isatty(1) || !tty_hold(1)) return false;
    errno = 0;
    TermType type = term_type(getenv("TERM"));
    TtyOutput out;
    if (!out || !type.draws || !start_curses(type.name)) {
        tty_give_back();
        // The terminal was found to draw before: without the memory for
        // curses, nothing would be shown, and the run ends saying so.
        if (errno == ENOMEM) throw std::bad_alloc();
        return false;
    }
    tty_keys_mode();
    init_colours();
    host_term_size(1, &cols_, &rows_);
    note_shown_.clear();
    dirty_ = true;
    return true;
}

void TerminalText::init_colours() {
    colour_ = has_colors() && start_color() == OK;
    if (!colour_) return;
    bright_ = COLORS >= 16 && COLOR_PAIRS > 128;
    int fgs = bright_ ? 16 : 8;
    // Pair 0 is the terminal's own default colours, so the pairs start at 1
    // where the terminal has enough of them.
    pair_base_ = COLOR_PAIRS > 8 * fgs ? 1 : 0;
    for (int bg = 0; bg < 8; bg++) {
        for (int fg = 0; fg < fgs; fg++) {
            int pair = pair_base_ + bg * fgs + fg;
            short f = short(CURSES_OF_PC[fg & 7] + (fg & 8 ? 8 : 0));
            if (pair > 0 && pair < COLOR_PAIRS) init_pair(short(pair), f, CURSES_OF_PC[bg]);
        }
    }
}

void TerminalText::close() {
    if (!scr_) return;
    tty_give_back(); // the leave bytes in place of endwin's
    delscreen(scr_);
    fclose(out_);
    scr_ = nullptr;
}

// After a stop the shell may have written over the screen and set its own
// modes; after SIGTSTP it had the terminal back altogether.
void TerminalText::resume() {
    if (!scr_ || (!tty_held() && !tty_hold(1))) return;
    TtyOutput out;
    if (!out) return;
    tty_set_leave(leave_.c_str());
    tty_keys_mode();
    std::string enter = terminfo("smcup") + terminfo("civis");
    tty_write(enter.data(), enter.size());
    clearok(curscr, TRUE);
    dirty_ = true;
}

void TerminalText::draw_cell(int col, int row, uint8_t ch, uint8_t attr) {
    wchar_t w[2] = {wchar_t(cp437_glyph(ch)), 0};
    int fg = attr & 15, bg = (attr >> 4) & 7; // bit 7, blink, is not shown
    attr_t a = A_NORMAL;
    short pair = 0;
    if (colour_) {
        pair = short(pair_base_ + (bright_ ? bg * 16 + fg : bg * 8 + (fg & 7)));
        if (!bright_ && (fg & 8)) a |= A_BOLD;
    } else if (bg > (fg & 7)) {
        a |= A_REVERSE;
    }
    cchar_t c;
    setcchar(&c, w, a, pair, nullptr);
    mvadd_wch(row, col, &c);
}

// Only the cells that changed since the last drawing, unless all must be
// drawn again (a new or resized terminal): a moving banner changes a row of
// 80 cells, and converting all 2000 each time was most of the screen's cost.
void TerminalText::draw(const uint8_t *page, bool all) {
    if (cols_ < TEXT_COLS || rows_ < TEXT_ROWS) {
        memcpy(shown_, page, TEXT_PAGE_BYTES);
        if (all) draw_small();
        if (TtyOutput out{}; out) wrefresh(stdscr);
        return;
    }
    std::vector<uint8_t> over = banner_row(page);
    bool row_again = over != over_shown_;
    for (int r = 0; r < TEXT_ROWS; r++)
        for (int c = 0; c < TEXT_COLS; c++) {
            int at = (r * TEXT_COLS + c) * 2;
            bool covered = r == BANNER_ROW && size_t(c) < over.size();
            if (all || (r == BANNER_ROW && row_again) || page[at] != shown_[at] ||
                page[at + 1] != shown_[at + 1])
                draw_cell(c, r, covered ? over[size_t(c)] : page[at],
                          covered ? A_OVER : page[at + 1]);
        }
    over_shown_ = over;
    memcpy(shown_, page, TEXT_PAGE_BYTES);
    draw_panel(all);
    draw_note(all);
    if (TtyOutput out{}; out) wrefresh(stdscr);
}

// Below 80 x 25 a part of the page would hide some philosophers' states
// without a word: the terminal says what it needs instead, in words that
// wrap at its width.
void TerminalText::draw_small() {
    std::string line =
        msg(Msg::PAGE_TOO_SMALL, std::to_string(cols_) + " x " + std::to_string(rows_));
    attrset(A_NORMAL);
    int row = 0;
    std::string now;
    auto flush = [&] {
        if (row < rows_) mvaddnstr(row++, 0, now.c_str(), -1);
        now.clear();
    };
    size_t at = 0;
    while (at < line.size()) {
        size_t end = line.find(' ', at);
        std::string word = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? line.size() : end + 1;
        if (!now.empty() && text_width(now) + 1 + text_width(word) > cols_) flush();
        now += (now.empty() ? "" : " ") + text_cut(word, cols_);
    }
    flush();
}

// Where the terminal has no row for the note (80 x 25, the panel hidden),
// the banner's row carries it: a capture's line for a few seconds, and, until
// the banner first comes to it, the virtual PC's keys, only on cells the
// banner has not reached. The page itself is never changed.
std::vector<uint8_t> TerminalText::banner_row(const uint8_t *page) {
    if (rows_ > note_row() || place_.where != PanelWhere::HIDDEN) return {};
    const FrontLook &look = front.look;
    if (!look.note.empty() && host_now_ms() - look.note_ms < BANNER_NOTE_MS)
        return cp437_cells(look.note, TEXT_COLS);
    if (intro_done_) return {};
    int edge = TEXT_COLS;
    for (int c = 0; c < TEXT_COLS && edge == TEXT_COLS; c++) {
        uint8_t ch = page[(BANNER_ROW * TEXT_COLS + c) * 2];
        if (ch != ' ' && ch != 0) edge = c;
    }
    if (edge <= 1) {
        intro_done_ = true;
        return {};
    }
    return cp437_cells(message(Msg::KEYS_INTRO).text, size_t(edge - 1));
}

// Precondition: place_ is where the panel goes now.
void TerminalText::draw_panel(bool all) {
    if (place_.where == PanelWhere::HIDDEN) return;
    const PanelText &now = panel_.now();
    const PanelText *was = all ? nullptr : panel_.drawn();
    for (int r = 0; r < PANEL_ROWS; r++)
        for (int c = 0; c < PANEL_COLS; c++)
            if (!was || now.ch(r, c) != was->ch(r, c) || now.attr(r, c) != was->attr(r, c))
                draw_cell(place_.col + c, place_.row + r, now.ch(r, c), now.attr(r, c));
    panel_.mark_drawn();
}

// The note goes below the page, and below a panel there.
int TerminalText::note_row() const {
    return place_.where == PanelWhere::BELOW ? TEXT_ROWS + PANEL_ROWS : TEXT_ROWS;
}

// What the last capture did; else a clock short of its pace; else, for a
// panel with no room, how to make it.
std::string TerminalText::note_text() const {
    const std::string &note = front.look.note;
    if (!note.empty()) return note;
    std::string pace = pace_note(pc_speed(), pc_speed_kept());
    if (!pace.empty() || place_.where != PanelWhere::HIDDEN || !panel_shown()) return pace;
    return panel_note("", "", PAGE_NEEDS, cols_, rows_, PAGE_NOTE_ROWS, cols_ - 1);
}

// The row below the page (and panel), where the terminal has one.
void TerminalText::draw_note(bool all) {
    std::string note = note_text();
    if (rows_ <= note_row() || (!all && note == note_shown_)) return;
    // Bytes of at most cols - 1 characters, UTF-8 continuation bytes aside.
    size_t bytes = 0;
    for (int chars = 0; bytes < note.size(); bytes++)
        if ((uint8_t(note[bytes]) & 0xC0) != 0x80 && ++chars == cols_) break;
    attrset(A_NORMAL);
    mvaddnstr(note_row(), 0, note.c_str(), int(bytes));
    clrtoeol();
    note_shown_ = note;
}

// A panel that moves, comes or goes (F9, a resize) clears the terminal.
void TerminalText::place_panel() {
    PanelPlace p = panel_.place(cols_, rows_, PAGE_NEEDS);
    if (p.where == place_.where && p.col == place_.col && p.row == place_.row) return;
    place_ = p;
    wclear(stdscr);
    dirty_ = true;
}

void TerminalText::refresh(const VideoSnapshot &video) {
    int cols, rows;
    bool resized = host_term_resized();
    if (host_term_size(1, &cols, &rows) && (resized || cols != cols_ || rows != rows_)) {
        cols_ = cols;
        rows_ = rows;
        resizeterm(rows, cols);
        wclear(stdscr);
        dirty_ = true;
    }
    place_panel();
    bool panel_changed = place_.where != PanelWhere::HIDDEN && panel_.update(video.records);
    if (dirty_ || panel_changed || memcmp(shown_, video.text, TEXT_PAGE_BYTES) != 0 ||
        note_text() != note_shown_ || banner_row(video.text) != over_shown_)
        draw(video.text, dirty_);
    dirty_ = false;
    // The end of standard input is no reason to stop showing; a hang-up of
    // the terminal ends the program through SIGHUP.
    input_.pump(video);
}

} // namespace

Screen *make_terminal_text() { return new TerminalText; }
