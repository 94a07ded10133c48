// The screens behind the virtual PC. Everything here runs on the one
// front-end thread, which never touches kernel data: it shows a snapshot of
// the video memory and DAC and writes key events into the machine.
#pragma once

#include "snapshot.h"

enum class PictureSetting; // termpic.h

class Screen {
  public:
    virtual ~Screen() = default;
    // Takes the device (window, terminal). False when it cannot; the caller
    // then falls back to another screen.
    virtual bool open() = 0;
    // Gives the device back, as it was before open.
    virtual void close() = 0;
    // Called every few milliseconds with the look's snapshot: draws what
    // changed since the last call, and turns pending input into key events
    // (the host's keys work the virtual PC instead: F12 saves a capture of
    // the snapshot, F5 pauses the clock...).
    virtual void refresh(const VideoSnapshot &video) = 0;
    // Crash path, from a signal handler: give the device back, async-signal-safe.
    virtual void restore_async() {}
    // The process goes on after a stop: take the terminal again if it was
    // given back meanwhile, put it in key mode, and draw everything anew.
    virtual void resume() {}
};

// Mode 3 in the terminal; mode 13h drawn in the terminal as the setting
// asks (sixel, kitty, symbols or as the terminal allows), with a one-line
// note of why it is there; no display at all, keys from standard input;
// mode 13h in an SDL2 window.
Screen *make_terminal_text();
Screen *make_terminal_graphic(const char *why, PictureSetting setting);
Screen *make_headless();
Screen *make_window();
