#include "tty.h"

#include <atomic>
#include <cstring>
#include <sys/ioctl.h>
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
// Set after hold is filled, cleared before it is reused: a signal handler
// that sees it set sees a complete record.
std::atomic<bool> held{false};
// TtyOutput scopes open now. Each one counts itself before it looks at held,
// and a give-back clears held before it looks here: either the scope sees the
// terminal gone, or the give-back sees the scope and waits for it.
std::atomic<int> writers{0};
constexpr int WRITERS_WAIT_MS = 1000;
constexpr size_t PIECE = 4096;
} // namespace

TtyOutput::TtyOutput() {
    writers.fetch_add(1);
    allowed_ = held.load();
}

TtyOutput::~TtyOutput() { writers.fetch_sub(1); }

bool tty_write(const char *s, size_t n) {
    TtyOutput out;
    size_t done = 0;
    // Piece by piece: once a give-back has begun, the current piece is the last.
    while (out && done < n && held.load()) {
        ssize_t w = write(hold.fd, s + done, n - done < PIECE ? n - done : PIECE);
        if (w <= 0) return false;
        done += size_t(w);
    }
    return done == n;
}

bool tty_hold(int fd) {
    if (held.load()) return false;
    if (tcgetattr(fd, &hold.saved) != 0) return false;
    hold.fd = fd;
    hold.leave_len = 0;
    held.store(true);
    return true;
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

void tty_keys_mode() {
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

void tty_give_back() {
    // Only one caller wins, so a signal during a normal give-back writes nothing twice.
    if (!held.exchange(false)) return;
    for (int waited = 0; writers.load() > 0 && waited < WRITERS_WAIT_MS; waited++) {
        timespec ms = {0, 1000 * 1000};
        nanosleep(&ms, nullptr);
    }
    size_t done = 0;
    while (done < hold.leave_len) {
        ssize_t n = write(hold.fd, hold.leave + done, hold.leave_len - done);
        if (n <= 0) break;
        done += size_t(n);
    }
    tcsetattr(hold.fd, TCSANOW, &hold.saved);
}

bool tty_held() { return held.load(); }

bool host_term_size(int fd, int *cols, int *rows) {
    winsize w;
    if (ioctl(fd, TIOCGWINSZ, &w) != 0 || w.ws_col == 0 || w.ws_row == 0) return false;
    *cols = w.ws_col;
    *rows = w.ws_row;
    return true;
}
