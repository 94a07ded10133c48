// tovra_repeticion REGISTRO: a run recorded with TOVRA_TRACE shown again in
// the program's own screens, chosen as the live run chooses them, with the
// panel beside them. Played by the virtual PC's clock: each of its ticks is
// one recorded tick, so that F5, F6, F7 and F8 work the replay as they work
// the live program.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "console.h"
#include "display.h"
#include "engine.h"
#include "machine.h"
#include "pc.h"
#include "pcx.h"
#include "replay_panel.h"
#include "settings.h"
#include "trace_read.h"

namespace {

constexpr uint8_t ESC = 27;
constexpr uint8_t SCAN_LEFT = 0x4B, SCAN_RIGHT = 0x4D, SCAN_HOME = 0x47, SCAN_END = 0x4F,
                  SCAN_PGUP = 0x49, SCAN_PGDN = 0x51;
constexpr uint32_t JUMP_MS = 10000;

// The engine and what the panel says of it: the system's thread moves them,
// the front end's reads them for the panel.
std::mutex lock;
Replay replay;
ReplayView view;
std::atomic<uint64_t> moves{1};

// The replay's screen and panel come from one recorded instant, under one
// lock: whatever the front end asks for is whole.
bool panel_source(PanelText &out, uint64_t *version, uint64_t, bool *whole) {
    if (whole) *whole = true;
    LiveClock c{pc_clock_paused(), pc_speed()};
    uint64_t speed_bits;
    memcpy(&speed_bits, &c.speed, sizeof speed_bits);
    uint64_t v =
        (moves.load() ^ speed_bits * 0x9E3779B97F4A7C15ull) << 2 | uint64_t(c.paused) << 1 | 1;
    if (v == *version) return false;
    *version = v;
    std::lock_guard<std::mutex> hold(lock);
    view.clock = c;
    replay_render(replay, view, out);
    return true;
}

uint16_t bda_word(uint16_t off) {
    uint16_t w;
    memcpy(&w, mk_fp(0x40, off), 2);
    return w;
}

uint32_t bios_ticks() {
    uint32_t t;
    cpu_cli();
    memcpy(&t, mk_fp(0x40, 0x6C), 4);
    cpu_sti();
    return t;
}

// The keyboard hook keeps each key's scan code with its character, as DOS
// programs that need the cursor keys did: one producer (the hook), one
// consumer (the main loop).
isr_t bios_keyboard;
volatile uint16_t keys[256];
volatile uint8_t keys_in, keys_out;

void keyboard_isr() {
    cpu_int(bios_keyboard);
    uint16_t head = bda_word(0x1A), tail = bda_word(0x1C);
    for (; head != tail; head = uint16_t(head + 2 >= 0x3E ? 0x1E : head + 2)) {
        if (uint8_t(keys_in + 1) == keys_out) break; // full: the rest are dropped
        keys[keys_in] = uint16_t(*mk_fp(0x40, head) | *mk_fp(0x40, uint16_t(head + 1)) << 8);
        keys_in = uint8_t(keys_in + 1);
    }
    memcpy(mk_fp(0x40, 0x1A), &tail, 2);
}

bool next_key(uint8_t &ch, uint8_t &scan) {
    if (keys_in == keys_out) return false;
    uint16_t k = keys[keys_out];
    keys_out = uint8_t(keys_out + 1);
    ch = uint8_t(k);
    scan = uint8_t(k >> 8);
    return true;
}

void go(size_t pos) {
    std::lock_guard<std::mutex> hold(lock);
    replay.seek(pos);
    moves.fetch_add(1);
}

// One recorded tick in the direction of play; at either end the clock stops.
void play_step() {
    size_t to = view.backwards ? replay.prev_tick(replay.pos()) : replay.next_tick(replay.pos());
    if (to == replay.pos()) {
        pc_clock_pause(true);
        return;
    }
    go(to);
}

size_t mark_after(size_t pos, bool forwards) {
    const std::vector<Capture> &c = replay.captures();
    if (forwards) {
        for (const Capture &k : c)
            if (k.at > pos) return k.at;
        return pos;
    }
    for (auto it = c.rbegin(); it != c.rend(); ++it)
        if (it->at < pos) return it->at;
    return pos;
}

// False for ESC.
bool key(uint8_t ch, uint8_t scan) {
    size_t pos = replay.pos();
    uint32_t ms = replay.model().now().ms;
    if (ch == ESC) return false;
    if (ch == 0 || ch == 0xE0) {
        switch (scan) {
        case SCAN_RIGHT:
            go(replay.next_tick(pos));
            break;
        case SCAN_LEFT:
            go(replay.prev_tick(pos));
            break;
        case SCAN_PGDN:
            go(replay.at_ms(ms + JUMP_MS));
            break;
        case SCAN_PGUP:
            go(ms > JUMP_MS ? replay.at_ms(ms - JUMP_MS) : 0);
            break;
        case SCAN_HOME:
            go(0);
            break;
        case SCAN_END:
            go(replay.size());
            break;
        }
        return true;
    }
    switch (ch) {
    case '.':
        go(pos + 1);
        break;
    case ',':
        go(pos ? pos - 1 : 0);
        break;
    case 'm':
        go(mark_after(pos, true));
        break;
    case 'M':
        go(mark_after(pos, false));
        break;
    case 'r':
    case 'R': {
        std::lock_guard<std::mutex> hold(lock);
        view.backwards = !view.backwards;
        moves.fetch_add(1);
        break;
    }
    }
    return true;
}

void help() {
    puts("TOVRA: una ejecución grabada con TOVRA_TRACE, otra vez en sus pantallas.\n"
         "USO: tovra_repeticion REGISTRO\n"
         "TECLAS: F5 reproduce o detiene, F6 o \u2192 un tick adelante, \u2190 un tick atrás,\n"
         "        . y , un registro adelante y atrás, AvPág y RePág diez segundos,\n"
         "        Inicio y Fin, r cambia el sentido, F7 y F8 más lento y más rápido,\n"
         "        m y M la captura siguiente y la anterior, ESC termina.");
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 2 && (!strcmp(argv[1], "-h") || !strcmp(argv[1], "--help"))) {
        help();
        return 0;
    }
    if (argc != 2 || !*argv[1]) {
        fputs("TOVRA: USO: tovra_repeticion REGISTRO (un fichero escrito con TOVRA_TRACE).\n",
              stderr);
        return 2;
    }
    std::string path = argv[1];
    if (path[0] != '/') path = std::string(pc_start_dir()) + "/" + path;
    RecordedRun run;
    std::string why = read_recorded_run(argv[1][0] == '/' ? argv[1] : path, run);
    if (!why.empty()) {
        fprintf(stderr, "TOVRA: %s.\n", why.c_str());
        return 1;
    }
    view.cut = run.cut;
    view.program = run.program + " " + run.version;
    panel_set_source(panel_source, nullptr);
    pc_clock_pause(true);
    replay_screen(run);
    {
        std::lock_guard<std::mutex> hold(lock);
        why = replay.load(run);
        moves.fetch_add(1);
    }
    if (!why.empty()) {
        if (!run.text) video_text();
        fprintf(stderr, "TOVRA: %s: %s.\n", argv[1], why.c_str());
        return 1;
    }
    bios_keyboard = dos_getvect(0x09);
    dos_setvect(0x09, keyboard_isr);
    uint32_t seen = bios_ticks();
    for (;;) {
        bool busy = false;
        uint32_t now = bios_ticks();
        // A late look may find several ticks; the midnight wrap counts as one.
        for (uint32_t n = now >= seen ? now - seen : 1; n > 0 && n < 100000; n--) {
            play_step();
            busy = true;
        }
        seen = now;
        uint8_t ch, scan;
        while (next_key(ch, scan)) {
            busy = true;
            if (!key(ch, scan)) {
                dos_setvect(0x09, bios_keyboard);
                if (run.text)
                    clearscreen(0x07);
                else
                    video_text();
                return 0;
            }
        }
        if (!busy) cpu_idle();
    }
}
