#include "tty.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace {
struct Hold {
    int fd;
    termios saved;
    char leave[256];
    size_t leave_len;
};
Hold hold;

// FREE: no one holds it; HELD: hold is complete and the terminal is changed;
// RELEASING: a give-back is writing; SUSPENDED: given back while the process
// stops; CLOSED: given back for good. hold is filled only while FREE, so a
// handler that takes it from HELD or RELEASING sees a complete record.
enum State : int { FREE, HELD, RELEASING, SUSPENDED, CLOSED };
std::atomic<int> state{FREE};
std::atomic<bool> was_held{false}; // at the last suspend

// TtyOutput scopes open now, in all threads and in this one. Each scope counts
// itself before it looks at the state, and a give-back leaves HELD before it
// looks here: either the scope sees the terminal gone, or the give-back sees
// the scope and waits for it. A give-back on a thread inside a scope of its
// own (a crash while drawing) does not wait for itself.
std::atomic<int> writers{0};
thread_local int own_writers = 0;
constexpr int WRITERS_WAIT_MS = 1000;
constexpr size_t PIECE = 4096;

// A write cut short inside a string (a picture's APC or DCS) leaves the
// terminal taking all that follows for the string: the give-back ends it
// first. It ends none where none may be open, for a terminator with nothing
// to end is a fault to a strict terminal (kitty logs it). A write that holds
// a string and has not returned (its thread stuck, or the one a handler
// interrupted) may have stopped anywhere.
std::atomic<int> string_writes{0};
// What ends the string a cut write left open: "" for none, 1 for the
// terminator's second byte alone, 2 for the whole terminator.
std::atomic<int> left_in_string{0};
const char STRING_END[] = "\x1b\\";

void write_out(const char *s, size_t n) {
    size_t done = 0;
    while (done < n) {
        ssize_t w = write(hold.fd, s + done, n - done);
        if (w <= 0) break;
        done += size_t(w);
    }
}

void wait_for_writers() {
    for (int waited = 0; writers.load() > own_writers && waited < WRITERS_WAIT_MS; waited++) {
        timespec ms = {0, 1000 * 1000};
        nanosleep(&ms, nullptr);
    }
}

// The caller has taken the terminal out of HELD, so it alone does this.
void restore() {
    wait_for_writers();
    int end = left_in_string.exchange(0);
    if (end == 0 && string_writes.load() > 0) end = 2;
    write_out(STRING_END + 2 - end, size_t(end));
    write_out(hold.leave, hold.leave_len);
    tcsetattr(hold.fd, TCSANOW, &hold.saved);
}
} // namespace

TtyOutput::TtyOutput() {
    writers.fetch_add(1);
    own_writers++;
    allowed_ = state.load() == HELD;
}

TtyOutput::~TtyOutput() {
    own_writers--;
    writers.fetch_sub(1);
}

const char *tty_string_end(const char *s, size_t n) {
    enum { GROUND, ESCAPE, CONTROL, STRING, STRING_ESCAPE } at = GROUND;
    bool osc = false;
    for (size_t i = 0; i < n; i++) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        switch (at) {
        case GROUND:
            if (c == 0x1b) at = ESCAPE;
            break;
        case ESCAPE:
            osc = c == ']';
            at = c == '_' || c == 'P' || c == ']' || c == 'X' || c == '^' ? STRING
                 : c == '['                                               ? CONTROL
                 : c == 0x1b                                              ? ESCAPE
                                                                          : GROUND;
            break;
        case CONTROL: // up to its final byte
            if (c == 0x1b)
                at = ESCAPE;
            else if (c >= 0x40 && c <= 0x7e)
                at = GROUND;
            break;
        case STRING:
            if (c == 0x1b)
                at = STRING_ESCAPE;
            else if (c == 0x07 && osc)
                at = GROUND;
            break;
        case STRING_ESCAPE:
            at = c == '\\' ? GROUND : c == 0x1b ? STRING_ESCAPE : STRING;
            break;
        }
    }
    return at == STRING ? "\x1b\\" : at == STRING_ESCAPE ? "\\" : "";
}

bool tty_write(const char *s, size_t n) {
    TtyOutput out;
    // Every writer sends whole sequences, so a write that ends, ends outside
    // any string; only one that holds a string can stop inside one.
    bool strings = false;
    for (size_t i = 0; i + 1 < n && !strings; i++)
        strings = s[i] == 0x1b && s[i + 1] && strchr("_P]X^", s[i + 1]);
    if (strings) string_writes.fetch_add(1);
    size_t done = 0;
    // Piece by piece: once a give-back has begun, the current piece is the last.
    while (out && done < n && state.load() == HELD) {
        ssize_t w = write(hold.fd, s + done, n - done < PIECE ? n - done : PIECE);
        if (w <= 0) break;
        done += size_t(w);
    }
    if (strings && done < n) left_in_string.store(int(strlen(tty_string_end(s, done))));
    if (strings) string_writes.fetch_sub(1);
    return done == n;
}

bool tty_hold(int fd) {
    if (state.load() != FREE) return false;
    if (tcgetattr(fd, &hold.saved) != 0) return false;
    hold.fd = fd;
    hold.leave_len = 0;
    left_in_string.store(0);
    int expected = FREE;
    return state.compare_exchange_strong(expected, HELD);
}

void tty_set_leave(const char *seq) {
    size_t n = strlen(seq);
    if (n >= sizeof hold.leave) n = sizeof hold.leave - 1;
    // Shorten first so that a handler never writes half-copied bytes.
    hold.leave_len = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    memcpy(hold.leave, seq, n);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    hold.leave_len = n;
}

// Inside a scope, so that a give-back cannot restore the modes first and
// have these land after it.
void tty_keys_mode() {
    TtyOutput out;
    if (!out) return;
    termios t = hold.saved;
    t.c_lflag &= ~(ICANON | ECHO | IEXTEN);
    // Ctrl-C flushes the output by default, and a writer that was waiting
    // for room in a pseudo-terminal can then wait for ever (Linux 6.18,
    // behind tmux), and the give-back behind it: what is on its way goes out.
    t.c_lflag |= NOFLSH;
    t.c_iflag &= ~(IXON | ICRNL);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    t.c_cc[VSUSP] = _POSIX_VDISABLE;
    tcsetattr(hold.fd, TCSANOW, &t);
}

// Only one caller takes it out of HELD, so a signal during a normal
// give-back writes nothing twice; a signal that ends the process during one
// gives back again, since the one it interrupted may never go on.
void tty_give_back() {
    int expected = HELD;
    if (!state.compare_exchange_strong(expected, RELEASING)) return;
    restore();
    expected = RELEASING;
    state.compare_exchange_strong(expected, FREE);
}

void tty_give_back_for_good() {
    int was = state.exchange(CLOSED);
    if (was == HELD || was == RELEASING) restore();
}

void tty_suspend() {
    int s = state.load();
    do {
        if (s == SUSPENDED || s == CLOSED) return;
        was_held = s != FREE;
    } while (!state.compare_exchange_weak(s, SUSPENDED));
    if (s != FREE) restore();
}

bool tty_resume() {
    int expected = SUSPENDED;
    return state.compare_exchange_strong(expected, FREE) && was_held.load();
}

bool tty_held() { return state.load() == HELD; }

bool host_term_size(int fd, int *cols, int *rows) {
    winsize w;
    if (ioctl(fd, TIOCGWINSZ, &w) != 0 || w.ws_col == 0 || w.ws_row == 0) return false;
    *cols = w.ws_col;
    *rows = w.ws_row;
    return true;
}

namespace {
int resizes = -1;
}

void host_watch_resizes() {
    sigset_t winch;
    sigemptyset(&winch);
    sigaddset(&winch, SIGWINCH);
    if (pthread_sigmask(SIG_BLOCK, &winch, nullptr) == 0)
        resizes = signalfd(-1, &winch, SFD_NONBLOCK | SFD_CLOEXEC);
}

bool host_term_resized() {
    bool any = false;
    signalfd_siginfo info[4];
    while (resizes >= 0 && read(resizes, info, sizeof info) > 0) any = true;
    return any;
}
