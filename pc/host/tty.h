// The terminal while a screen holds it: its saved modes and the bytes that
// give it back, kept where a signal handler can reach them. One holder at a time.
#pragma once

#include <cstddef>

// Saves the modes of fd (a terminal) for tty_give_back. False if fd is none.
bool tty_hold(int fd);
// The bytes that undo what the holder has written (alternate screen, hidden
// cursor...), written on give-back; copied, so the caller's string may go.
void tty_set_leave(const char *seq);
// Key mode: no echo, no line editing, Ctrl-C still a signal (that leaves the
// output alone); Ctrl-S, Ctrl-Z and the like become keys.
void tty_keys_mode();
// Writes the leave bytes and puts the saved modes back. Async-signal-safe.
// Waits first, a second at most, for the TtyOutput scopes under way.
void tty_give_back();

// Every write to the held terminal happens inside one of these: a give-back
// lets the output under way finish and refuses what comes after it, so that
// nothing lands on the screen it gave back, over the message that says why.
class TtyOutput {
  public:
    TtyOutput();
    ~TtyOutput();
    TtyOutput(const TtyOutput &) = delete;
    TtyOutput &operator=(const TtyOutput &) = delete;
    // The terminal was still held on entry: write.
    explicit operator bool() const { return allowed_; }

  private:
    bool allowed_;
};
// Writes n bytes to the held terminal inside a TtyOutput, in pieces, as long
// as it stays held; false when it stopped short.
bool tty_write(const char *s, size_t n);
bool tty_held();
// Terminal size in cells; false when fd is no terminal.
bool host_term_size(int fd, int *cols, int *rows);
