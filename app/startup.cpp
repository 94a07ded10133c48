#include "startup.h"

#include "app_events.h"
#include "build.h"
#include "console.h"
#include "display.h"
#include "kernel.h"
#include "mainloop.h"
#include "pcx.h"
#include "protocol.h"
#include "random.h"
#include "runfacts.h"
#include "settings.h"
#include "state.h"

// The order matters: the first file in it that fails is the one reported.
static void load_pictures() {
    pcx_load("mesa.pcx", table_pic);
    pcx_load(SHEET_FILES[4], phil_pic[4]);
    pcx_load(SHEET_FILES[3], phil_pic[3]);
    pcx_load(SHEET_FILES[1], phil_pic[1]);
    pcx_load(SHEET_FILES[0], phil_pic[0]);
    pcx_load(SHEET_FILES[2], phil_pic[2]);
    pcx_load(BANNER_FILE, banner_pic);
}

void start_philosophers() {
    for (int16_t i = 0; i < PHILOSOPHERS; i++) {
        int32_t key = task_create(philosopher, static_cast<uint32_t>(int32_t{i}));
        trace_role(TRACE_OBJ_TASK, static_cast<uint32_t>(key), TRACE_ROLE_PHILOSOPHER, i);
    }
    tell_roles();
}

void run_demo() {
    // Everything that can fail comes first, before any hook or mode change.
    if (!textmode) {
        load_pictures();
        video_graphics();
        set_palette(table_pic);
    }
    tell_display();
    clearscreen(0x07);
    draw_states();
    seed_random();
    kbd_install();
    kernel_run(1);
    start_philosophers();
    main_loop();
    kernel_run(0); // the philosophers stay frozen where they are
    kbd_remove();
    if (!textmode)
        video_text();
    else
        clearscreen(0x07);
}
