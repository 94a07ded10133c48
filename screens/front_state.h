// The front end's state, all in one place, grouped by who may touch it. The
// front end is one thread beside the CPU thread, which runs the system and
// calls fe_start, fe_wake and (at exit) fe_stop; signal handlers on the CPU
// thread call fe_restore at any moment.
//
// what             written by               read by                    kept in step by
// settings         fe_start, before the     the thread; fe_wake,       the thread is created
//                  thread exists            fe_stop                    after every write
// settings.facts.  the thread, first thing   the thread                 one thread
//   terminal_draws,
//   term_why
// look             the front-end thread     the front-end thread       one thread
// screens' fields  the front-end thread     the front-end thread       one thread
// shared.running   fe_start                 fe_start, fe_stop          atomic
// shared.quit      fe_stop                  the thread, at each look   atomic; a byte down the
//                                                                      wake pipe wakes it
// shared.finished  the thread, once its     fe_stop                    atomic; fe_stop then
//                  screen is given back                                joins the thread
// shared.current   the thread               the thread; fe_restore     atomic; screens are
//                                           (signal handler)           never freed
// shared.resume    fe_resume (SIGCONT)      the thread, at each look   atomic; a byte down the
//                                                                      wake pipe wakes it
// look.notes_after the thread               fe_stop, once the thread   the join
//                                           has been joined
// the tty hold     tty_hold, on the thread  tty_give_back: the thread, atomic state, HELD
// (tty.cpp)                                 fe_stop, fe_restore,       once the record is
//                                           fe_suspend                 complete
#pragma once

#include <atomic>
#include <cstdint>
#include <pthread.h>
#include <string>
#include <vector>

#include "choose.h"
#include "screen.h"
#include "snapshot.h"
#include "termpic.h"

struct FrontSettings {
    ScreenSetting screen = ScreenSetting::AUTO;    // TOVRA_SCREEN
    PictureSetting picture = PictureSetting::AUTO; // TOVRA_TERM_PICTURE
    HostFacts facts{};                             // what the host offers
    bool trace_times = false;                      // TOVRA_TRACE_TIMES=1
    std::string term_why;                          // why the terminal cannot draw, if it cannot
    uint8_t poweron_page[TEXT_PAGE_BYTES] = {};    // the text page before the system wrote it
    int wake_pipe[2] = {-1, -1};                   // a byte wakes the thread at once
    pthread_t thread{};
};

struct FrontLook {
    Screen *screens[SCREEN_KINDS] = {};     // made at first use, never freed
    ScreenKind kind = ScreenKind::HEADLESS; // of the screen in shared.current
    uint8_t mode = MODE_TEXT;               // the mode that screen was opened for
    bool system_shows = false;              // the system has changed the screen
    bool window_failed = false;             // a window was tried and did not open
    bool late_stop = false;                 // fe_stop registered after a window's libraries
    bool scene_traced = false;              // TOVRA_TRACE_TIMES has printed its line
    int64_t mode_shown_ms = 0;              // when a screen last opened, host_now_ms
    int64_t open_ns = 0;                    // time spent opening screens
    int input_fd = -1;                      // whose keys the current screen reads, or -1
    int64_t last_input_ms = 0;              // when the last input byte came
    bool backlog = false;                   // keys wait for room in the controller
    bool term_why_said = false;             // settings.term_why has been printed
    std::string note;                       // the last capture's line, for a screen's note
    int64_t note_ms = 0;                    // when it was said, host_now_ms
    std::vector<std::string> notes_after;   // failed captures, said again after the run
    VideoSnapshot video;                    // this look's, shared by screen and captures
};

struct FrontShared {
    std::atomic<bool> running{false}, quit{false}, finished{false}, resume{false};
    std::atomic<Screen *> current{nullptr};
};

struct FrontState {
    FrontSettings settings;
    FrontLook look;
    FrontShared shared;
};
extern FrontState front;

// The thread's body (look.cpp), and the stop that waits for it (frontend.cpp).
void *front_loop(void *);
void fe_stop();
// A capture's line: on the note line of a screen drawn in the terminal (and,
// if it failed, again after the run), else on standard error at once.
void front_capture_note(const std::string &line, bool failed);
