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

void wait_for_writers() {
    for (int waited = 0; writers.load() > own_writers && waited < WRITERS_WAIT_MS; waited++) {
        timespec ms = {0, 1000 * 1000};
        nanosleep(&ms, nullptr);
    }
}

// The caller has taken the terminal out of HELD, so it alone does this.
void restore() {
    wait_for_writers();
    size_t done = 0;
    while (done < hold.leave_len) {
        ssize_t n = write(hold.fd, hold.leave + done, hold.leave_len - done);
        if (n <= 0) break;
        done += size_t(n);
    }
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

bool tty_write(const char *s, size_t n) {
    TtyOutput out;
    size_t done = 0;
    // Piece by piece: once a give-back has begun, the current piece is the last.
    while (out && done < n && state.load() == HELD) {
        ssize_t w = write(hold.fd, s + done, n - done < PIECE ? n - done : PIECE);
        if (w <= 0) return false;
        done += size_t(w);
    }
    return done == n;
}

bool tty_hold(int fd) {
    if (state.load() != FREE) return false;
    if (tcgetattr(fd, &hold.saved) != 0) return false;
    hold.fd = fd;
    hold.leave_len = 0;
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
