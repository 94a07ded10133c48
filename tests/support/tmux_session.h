// A program in a tmux pane, seen and typed into as a person would.
#pragma once

#include <functional>
#include <string>
#include <vector>

std::string shell_output(const std::string &cmd);
std::string file_text(const std::string &path);
// Polls, for a loaded CI machine: generous, and never a fixed sleep.
bool eventually(const std::function<bool()> &cond, int seconds = 30);
// The process under `pid` (itself, a child, a grandchild...) that runs the
// program at path `exe`, or "": by what it runs, never by its place among
// the children, where a wrapper's own commands come and go.
std::string descendant_running(const std::string &pid, const std::string &exe);

struct Cell {
    char32_t glyph = U' ';
    int fg = -1, bg = -1;       // ANSI colour numbers 0-15, -1 the terminal's default
    std::string fg_rgb, bg_rgb; // 24-bit colours as "r;g;b", when set so
};
using Screen = std::vector<std::vector<Cell>>;

// capture-pane -e output as cells: glyphs with the colours in force.
Screen parse_capture(const std::string &text);
// The PC's colour numbers as ANSI ones (PC 1 is blue, ANSI 1 is red).
int ansi_of_pc(int c);
// The text of cells [col, col + n) of a row, as UTF-8.
std::string cells_text(const Screen &s, int row, int col, int n);

// One tmux server of its own, one session "demo" running `command` under a
// wrapper that records `stty -a` before and after, and the exit status.
class TmuxSession {
  public:
    TmuxSession();
    ~TmuxSession();
    void start(const std::string &command, int cols = 100, int rows = 30);
    std::string capture(); // with colours (-e)
    std::string plain();
    // The screen as a person reads it: a line the terminal wrapped at the
    // pane's edge is one line again, however long the path that made it.
    std::string joined();
    std::string pane(const char *fmt);
    void keys(const std::string &k);
    void resize(int cols, int rows);
    // One after the other in one tmux command, quicker than a program looks.
    void resizes(const std::vector<std::pair<int, int>> &sizes);
    // The file's bytes into the pane, as a paste in the terminal.
    void paste(const std::string &file);
    bool shows(const std::string &text) { return joined().find(text) != std::string::npos; }
    std::string program_pid(const std::string &exe); // descendant_running of the pane
    bool ended(int seconds = 30);
    int exit_status();
    std::string stty_before();
    std::string stty_after();
    const std::string &dir() const { return dir_; }

  private:
    std::string dir_, tmux_;
};
