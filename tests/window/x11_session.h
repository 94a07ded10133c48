// An Xvfb server and child processes for tests of the window on a real X display.
#pragma once

#include "decode.h"

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// How long a test waits for what it expects: long enough for a loaded
// two-core host, and waited out in full only when something is wrong.
constexpr double PATIENCE_S = 60;

// Polls until the condition holds or the seconds pass; true if it held.
bool wait_until(const std::function<bool()> &cond, double seconds);
std::string read_text(const std::string &path);
// Whether every program named is on PATH.
bool have_programs(const std::vector<std::string> &names);

class Child {
  public:
    // Runs argv in dir with the extra environment, stdout and stderr to out,
    // standard input from a pipe this object holds.
    Child(const std::vector<std::string> &argv, const std::vector<std::string> &env,
          const std::string &dir, const std::string &out);
    ~Child();
    void write_line(const std::string &line);
    void write_bytes(const std::string &bytes);
    void close_input();
    // Exit status, or -1 when it had not ended after the seconds given (then killed).
    int wait(double seconds);
    pid_t id() const { return pid; }

  private:
    pid_t pid = -1;
    int input = -1;
};

class Xvfb {
  public:
    Xvfb();
    ~Xvfb();
    bool ok() const { return ready; }
    std::string display() const { return ":" + std::to_string(number); }
    // Runs a shell command on this display; its standard output.
    std::string run(const std::string &command) const;

  private:
    int number = 0;
    pid_t pid = -1;
    bool ready = false;
};

// The visible window of a process, as an X window id, or "" once the seconds
// pass. By process, not by title: in a UTF-8 locale SDL stores WM_NAME in a
// type that this xdotool does not read.
std::string find_window(const Xvfb &x, pid_t pid, double seconds);
// Samples the centre of every frame pixel in a screenshot of the 4:3 picture
// (where the window puts it in the screenshot's size, beside the panel when
// `panel`) and counts the pixels whose colour is not the frame's through the
// palette (8-bit RGB, 256 entries). Only the first `rows` rows of the frame
// are compared.
int screenshot_mismatches(const Decoded &shot, const uint8_t frame[64000], const uint8_t rgb[768],
                          int rows = 200, bool panel = true);
// Takes a real screenshot of window `id` into `path` and compares it so; a
// screenshot that cannot be read counts as every pixel wrong.
int window_mismatches(const Xvfb &x, const std::string &id, const std::string &path,
                      const uint8_t frame[64000], const uint8_t rgb[768], int rows = 200,
                      bool panel = true);
