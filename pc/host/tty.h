// The terminal while a screen holds it: its saved modes and the bytes that
// give it back, kept where a signal handler can reach them. One holder at a time.
#pragma once

// Saves the modes of fd (a terminal) for tty_give_back. False if fd is none.
bool tty_hold(int fd);
// The bytes that undo what the holder has written (alternate screen, hidden
// cursor...), written on give-back; copied, so the caller's string may go.
void tty_set_leave(const char *seq);
// Key mode: no echo, no line editing, Ctrl-C still a signal; Ctrl-S, Ctrl-Z
// and the like become keys.
void tty_keys_mode();
// Writes the leave bytes and puts the saved modes back. Async-signal-safe.
void tty_give_back();
bool tty_held();
// Terminal size in cells; false when fd is no terminal.
bool host_term_size(int fd, int *cols, int *rows);
