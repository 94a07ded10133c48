#include "mainloop.h"

#include "build.h"
#include "console.h"
#include "display.h"
#include "kernel.h"
#include "pc.h"
#include "settings.h"
#include "trace.h"

namespace {

struct Segment {
    const char *text;
    uint8_t attr;
};

// Lead-in and tail fade through the shade blocks 176-178 and the full block 219.
#if TOVRA_MAILBOX
const Segment SEGMENTS[6] = {
    {"\xB2\xB1\xB0  ", 0x70},
    {"Solucion de la cena de los filosofos con ", 0x7F},
    {"buzones ", 0x7C},
    {"[ Equipo TOVRA: un nucleo multitarea propio, 2026 ] ", 0x7E},
    {"Sistemas Operativos I", 0x70},
    {"  \xB0\xB1\xB2\xDB", 0x70},
};
#else
const Segment SEGMENTS[6] = {
    {"\xB2\xB1\xB0  ", 0x00},
    {"Solucion de la cena de los filosofos con ", 0x0C},
    {"semaforos ", 0x0C},
    {"[ Equipo TOVRA: un nucleo multitarea propio, 2026 ] ", 0x0F},
    {"Sistemas Operativos I", 0x07},
    {"  \xB0\xB1\xB2\xDB", 0x00},
};
#endif

const int16_t BANNER_ROW = 24;
const uint32_t TEXT_STEP_MS = 100;
const uint32_t PICTURE_STEP_MS = 30;
const int16_t PICTURE_Y = 190;

} // namespace

int16_t banner_length() {
    int16_t n = 0;
    for (const Segment &s : SEGMENTS)
        for (const char *c = s.text; *c; c++) n++;
    return n;
}

int16_t text_banner(int16_t start) {
    if (start > 79) start = 79;
    int seg = 0;
    const char *ch = SEGMENTS[0].text;
    int drawn = 0;
    for (int16_t c = start; c < 80; c++) {
        if (*ch == 0) {
            if (++seg == 6) break; // after the tail: nothing more
            ch = SEGMENTS[seg].text;
        }
        if (c >= 0) {
            putcell(static_cast<uint8_t>(*ch), c, BANNER_ROW, SEGMENTS[seg].attr);
            drawn++;
        }
        ch++;
    }
    return drawn ? static_cast<int16_t>(start - 1) : 79;
}

void main_loop() {
#if TOVRA_MAILBOX
    mbox_send(static_cast<uint32_t>(-1), 0); // the lock's first message
#endif
    int32_t pos = 320;
    uint32_t deadline = 0;
    for (;;) {
        bool stepped = false;
        uint32_t now = msclock;
        if (now > deadline) {
            stepped = true;
            if (textmode) {
                deadline = now + TEXT_STEP_MS;
                pos = text_banner(static_cast<int16_t>(pos));
            } else {
                deadline = now + PICTURE_STEP_MS;
                blit_direct(static_cast<int16_t>(pos), PICTURE_Y, banner_pic);
                pos -= 1;
                if (pos + pcx_width(banner_pic) < 0) pos = 320;
            }
        }
        if (kbd_hit()) {
            if (kbd_get() == 27) return;
            continue;
        }
        // Nothing was due and no key came: halt until the next interrupt.
        // msclock and the key ring change only in interrupts, so this looks
        // exactly like spinning.
        if (!stepped) {
            trace_halt(true);
            cpu_idle();
            trace_halt(false);
        }
    }
}
