// The virtual PC seen from outside: by the front ends (screens/), by tests and
// by benchmarks. The system never includes this header.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <pthread.h>
#include <vector>

#include "pc.h"

// ---- Settings of the virtual PC (never of the system).
// Speed of the virtual clock: the timer chip's period is divided by it.
// Default 1; the environment variable TOVRA_SPEED sets it at power-on. The
// host serves PC_SPEED_MIN to PC_SPEED_MAX (the BIOS's 18.2 ticks a second
// become 0.28 to 72,800); a speed outside them is refused and the speed stays
// as it was. Callable at any time.
constexpr double PC_SPEED_MIN = 1.0 / 64, PC_SPEED_MAX = 4000;
bool pc_set_speed(double speed);
double pc_speed();
// Manual timer: the host timer never fires; tests raise IRQ 0 with cpu_irq(0).
void pc_timer_manual(bool manual);

// ---- The virtual clock under the user's hand (the host keys); any thread.
// Paused, the timer chip raises no IRQ 0 but one for each pc_clock_step,
// while the keyboard goes on interrupting as ever. TOVRA_PAUSE=1 starts the
// machine paused. Resuming forgets the steps not yet taken.
void pc_clock_pause(bool paused);
bool pc_clock_paused();
// One tick of the clock, as soon as the CPU takes it; false when not paused.
bool pc_clock_step();
// One step slower (dir < 0) or faster (dir > 0) along 1/8, 1/4, ... 32, 64
// times the PC's rate: to the next such speed beyond the present one, which
// stays when there is none. Returns the speed now.
double pc_clock_faster(int dir);
// The programmed channel 0 state, as the chip holds it.
struct PcTimerState {
    uint8_t mode;   // 0-5 (mode 6 reads as 2, 7 as 3)
    uint32_t count; // 1-65536 (a written 0 means 65536)
    bool armed;     // a count has been written since the last mode write
};
PcTimerState pc_timer_state();
// The host timer's period as it is set now, in ns; 0 while it is stopped.
// At high speeds it is longer than a tick, and each of its signals brings
// the ticks that fell due.
uint64_t pc_host_timer_period_ns();
constexpr uint64_t PC_HOST_MIN_PERIOD_NS = 100000;
// The chip's period at the speed in force, in ns of host time; 0 while no
// ticks come.
uint64_t pc_tick_period_ns();
// Ticks taken while the clock ran, and ticks dropped because the host fell
// too far behind to catch them up: the pace kept is speed * kept / (kept +
// dropped) over any stretch.
struct PcPaceCount {
    uint64_t kept, dropped;
};
PcPaceCount pc_pace_count();
// The speed the clock kept over the last second or so: pc_speed() while the
// host keeps up (and while paused), less where it dropped ticks. Any thread.
double pc_speed_kept();

// ---- Port recorder, for tests: every port access, in order, but the trace port's.
struct PortAccess {
    uint16_t port;
    uint8_t value;
    bool out; // true for port_out, false for port_in
};
void pc_record_ports(bool on); // starting a record clears the last one
std::vector<PortAccess> pc_port_record();

// ---- The two video modes that a front end shows, and their memory.
constexpr uint8_t MODE_TEXT = 0x03, MODE_GRAPHIC = 0x13;
// Mode 3: a character and an attribute byte per cell, row by row.
constexpr int TEXT_COLS = 80, TEXT_ROWS = 25, TEXT_PAGE_BYTES = TEXT_COLS * TEXT_ROWS * 2;
// Mode 13h: one byte per pixel, row by row.
constexpr int FRAME_W = 320, FRAME_H = 200, FRAME_BYTES = FRAME_W * FRAME_H;
// The DAC: 256 registers of red, green and blue, six bits each.
constexpr int DAC_BYTES = 256 * 3;

// ---- What a front end reads. Safe from the front end's thread: it only
// reads memory that the CPU thread writes, and never kernel data.
uint8_t pc_video_mode();       // MODE_TEXT or MODE_GRAPHIC
const uint8_t *pc_text_page(); // TEXT_PAGE_BYTES at B800h:0000h
const uint8_t *pc_frame();     // FRAME_BYTES at A000h:0000h
void pc_dac_read(uint8_t out[DAC_BYTES]);
uint8_t pc_dac_mask();
// The front end tells that the screen now shows `mode`. bios_setmode returns
// only then (or after a second): a window and its GL driver are torn down
// before the system can end, never under the front end's feet.
void pc_mode_shown(uint8_t mode);

// ---- What a front end writes: one key event of the virtual keyboard, as the
// BIOS would store it (ch 1Bh for ESC; 0 or E0h for keys without a character),
// press or release. Queued in the keyboard controller; raises IRQ 1.
// Thread-safe; callable from any thread.
void pc_key_event(uint8_t ch, uint8_t scan, bool press);
// Events the controller can still take now; one beyond it would be dropped,
// as a keyboard drops keys when its buffer is full. A front end with many
// keys to give hands them over as room appears.
uint32_t pc_key_room();
// Whether the system has hooked the keyboard (vector 09h is no longer the
// BIOS's). Keys sent before that wait in the BIOS buffer, where all but the
// oldest are dropped at the first interrupt after the hook.
bool pc_keyboard_hooked();

// ---- Front ends register here (screens/ does, at static-initialisation time).
// Programs linked without the screens (unit tests) run with no front end.
struct PcFrontend {
    void (*start)(); // at power-on, before main; must not touch the terminal yet
    void (*stop)();  // at normal exit (atexit): give everything back; may wait for its thread
    // From a signal handler, on a crash or a signal that ends the process:
    // give the device back, async-signal-safe; the process ends right after.
    void (*restore)();
    void (*wake)(); // the video mode changed: look now (CPU thread, async-signal-safe)
    // From signal handlers, async-signal-safe: the process is about to stop
    // (SIGTSTP): give the terminal back for the shell; it has continued
    // (SIGCONT): take it again and draw everything anew.
    void (*suspend)();
    void (*resume)();
};
void pc_register_frontend(const PcFrontend *fe);

// A thread of the host's beside the machine (a front end, a recorder), with
// `stack` bytes of stack. Every signal stays with the CPU thread: interrupts
// are its business. pthread_create's result.
int pc_host_thread(pthread_t *thread, void *(*run)(void *), size_t stack);

// The signals that end the machine as a crash ("fallo grave"): a fault of the
// program's own. Every other signal that ends it interrupts it. The one list,
// for the machine's line, the screens' own thread and the run's report.
constexpr int PC_CRASH_SIGNALS[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};
constexpr bool pc_crash_signal(int sig) {
    for (int s : PC_CRASH_SIGNALS)
        if (s == sig) return true;
    return false;
}

// The exit status when the machine cannot run at all (a stack too small,
// no thread for its screen), after one line on standard error that says why.
constexpr int PC_EXIT_REFUSED = 1;

// ---- For tests and benchmarks: the host signal behind IRQ `line` (0 or 1),
// and how many hardware interrupts have been serviced so far.
int pc_irq_signal(int line);
uint32_t pc_irq_serviced();

// ---- The trace port's queue (pc.h), drained from outside.
struct PcTraceEntry {
    uint64_t host_ns; // CLOCK_MONOTONIC when the record was written
    uint32_t dropped; // records the full queue dropped just before this one
    uint8_t len;
    uint8_t bytes[TRACE_MAX]; // as the program wrote them
};
// Makes the port present, with room for `capacity` records (rounded up to a
// power of two). Once per process; false when there is no memory for it.
bool pc_trace_start(uint32_t capacity);
bool pc_trace_started();
// Moves up to `max` records out, oldest first. One caller at a time.
size_t pc_trace_drain(PcTraceEntry *out, size_t max);
// Records written and dropped since the start, in total.
uint64_t pc_trace_written();
uint64_t pc_trace_dropped();

// ---- Whoever records the run (observe/) registers here, as a front end does.
struct PcObserver {
    void (*start)();                    // at power-on, after the front end's start
    void (*end)(int sig);               // the machine ends: sig 0 at a normal exit, else the
                                        // signal that ends it; async-signal-safe
    void (*captured)(const char *file); // a capture of the screen was saved (any thread)
};
void pc_register_observer(const PcObserver *ob);
// A front end saved a capture of the screen in `file`: told to the observer.
void pc_capture_taken(const char *file);

// The folder the program was started from (power-on moves to the pictures').
const char *pc_start_dir();
