// The front ends behind the virtual PC. Everything here runs on the one
// front-end thread, which never touches kernel data: it reads the video
// memory and DAC through pc/machine.h and writes key events into it.
#pragma once

class Screen {
  public:
    virtual ~Screen() = default;
    // Takes the device (window, terminal). False when it cannot; the caller
    // then falls back to another screen.
    virtual bool open() = 0;
    // Gives the device back, as it was before open.
    virtual void close() = 0;
    // Called every few milliseconds: draws when the memory or palette changed
    // since the last call, and turns pending input into key events (F12 saves
    // a capture instead). Returns false when its device has gone away.
    virtual bool refresh() = 0;
    // Crash path, from a signal handler: give the device back, async-signal-safe.
    virtual void restore_async() {}
};

// Mode 3 in the terminal; mode 13h drawn in the terminal with half blocks;
// no display at all, keys from standard input.
Screen *make_terminal_text();
Screen *make_terminal_graphic();
Screen *make_headless();
// Mode 13h in an SDL2 window; null when SDL is absent from the build.
Screen *make_window();

// Saves the current screen as a numbered PNG in TOVRA_CAPTURE_DIR (default:
// the current directory), never overwriting one. Returns the path written, or
// an empty string on failure.
#include <string>
std::string capture_save();
