// The terminal while a screen holds it: its saved modes and the bytes that
// give it back, kept where a signal handler can reach them. One holder at a time.
//
// Every change a holder makes to the terminal, output or modes, happens
// inside a TtyOutput. A give-back lets the one under way finish (a second at
// most) and refuses the rest, so that nothing lands on the screen it gave
// back; the give-back itself is async-signal-safe, so no signal handler ever
// has to wait for the front-end thread to do it.
#pragma once

#include <cstddef>

// Saves the modes of fd (a terminal) for tty_give_back. False if fd is none,
// if the terminal is held already, given back for good, or suspended.
bool tty_hold(int fd);
// The bytes that undo what the holder has written (alternate screen, hidden
// cursor...), written on give-back; copied, so the caller's string may go.
void tty_set_leave(const char *seq);
// Key mode: no echo, no line editing, Ctrl-C still a signal (that leaves the
// output alone); Ctrl-S, Ctrl-Z and the like become keys. Only while the
// terminal is held.
void tty_keys_mode();
// Writes the leave bytes and puts the saved modes back; the terminal may be
// held again. Async-signal-safe.
void tty_give_back();
// The same, and no one holds it again: the process is ending.
void tty_give_back_for_good();
// The process is about to stop: the terminal is given back and cannot be held
// until tty_resume. Async-signal-safe. tty_resume says whether it had been held.
void tty_suspend();
bool tty_resume();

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
// as it stays held; false when it stopped short. The bytes are whole escape
// sequences; where a give-back cuts them inside a string (APC, DCS, OSC,
// PM, SOS), it ends that string before its own bytes.
bool tty_write(const char *s, size_t n);
// What ends the string (closed only by its terminator, ESC \) that the
// first n bytes of s, read from the ground state, leave open: "" where none
// is open, "\\" where they stop between the terminator's two bytes.
const char *tty_string_end(const char *s, size_t n);
bool tty_held();
// Terminal size in cells; false when fd is no terminal.
bool host_term_size(int fd, int *cols, int *rows);
// A resize comes as SIGWINCH, kept blocked in every thread and read here, so
// that no handler runs inside a task and none is missed however quick: a
// pane shrunk and grown back ends at the size it had, with cells lost.
// Watched from the thread that starts the others, before it starts them.
void host_watch_resizes();
// Whether the terminal was resized since the last call.
bool host_term_resized();
