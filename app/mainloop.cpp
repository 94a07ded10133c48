#include "mainloop.h"

#include "app_events.h"
#include "build.h"
#include "console.h"
#include "display.h"
#include "kernel.h"
#include "pc.h"
#include "settings.h"

namespace {

const uint32_t TEXT_STEP_MS = 100;
const uint32_t PICTURE_STEP_MS = 30;

} // namespace

int16_t banner_length() {
    int16_t n = 0;
    for (const BannerSegment &s : BANNER_TEXT)
        for (const char *c = s.text; *c; c++) n++;
    return n;
}

int16_t text_banner(int16_t start) { return text_banner_of(BANNER_TEXT, BANNER_SEGMENTS, start); }

void main_loop() {
#if TOVRA_MAILBOX
    mbox_send(static_cast<uint32_t>(-1), 0); // the lock's first message
#endif
    int32_t pos = 320;
    uint32_t deadline = 0;
    bool begun = false;
    for (;;) {
        bool stepped = false;
        uint32_t now = msclock;
        // The first step waits only for the clock to leave the deadline's
        // start, 0; each later one for the clock to pass its deadline,
        // wherever the clock's wrap falls.
        if (begun ? clock_past(now, deadline) : now != deadline) {
            begun = stepped = true;
            if (textmode) {
                deadline = now + TEXT_STEP_MS;
                trace_drawn(TRACE_DRAWN_BANNER, pos);
                pos = text_banner(static_cast<int16_t>(pos));
            } else {
                deadline = now + PICTURE_STEP_MS;
                trace_drawn(TRACE_DRAWN_BANNER, pos);
                blit_direct(static_cast<int16_t>(pos), BANNER_Y, banner_pic);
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
