// Shows the test picture in the window until standard input closes, printing
// every key event. Each look takes a snapshot of the frame and refreshes the
// window with it, every 10 ms. On standard input:
//   midwrite  paints BEFORE_LOOK, looks once, and paints DURING_PRESENT into
//             the frame in the middle of that look's present; then stops
//             looking and prints "written during the present"
//   look      looks again every 10 ms
#include "../../screens/screen.h"
#include "../../screens/window/window.h"
#include "fake_machine.h"
#include "test_picture.h"

#include <cstdio>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace {

VideoSnapshot video;
bool write_once = false;

void write_during_present() {
    if (!write_once) return;
    write_once = false;
    paint_rows(fake_frame(), DURING_PRESENT);
    puts("written during the present");
    fflush(stdout);
}

void look(Screen *screen) {
    video_snapshot(video);
    screen->refresh(video);
}

} // namespace

int main() {
    uint8_t dac[768];
    test_picture(fake_frame(), dac);
    fake_set_dac(dac);
    window_mid_present = write_during_present;
    Screen *screen = tovra_make_window();
    if (!screen->open()) {
        puts("no window");
        return 1;
    }
    puts("open");
    fflush(stdout);
    bool looking = true;
    for (;;) {
        if (looking) look(screen);
        pollfd in = {STDIN_FILENO, POLLIN, 0};
        if (poll(&in, 1, 10) <= 0) continue;
        char line[64];
        if (!fgets(line, sizeof line, stdin)) break;
        if (strncmp(line, "midwrite", 8) == 0) {
            paint_rows(fake_frame(), BEFORE_LOOK);
            write_once = true;
            look(screen);
            looking = false;
        } else if (strncmp(line, "look", 4) == 0) {
            looking = true;
        }
    }
    screen->close();
    delete screen;
    return 0;
}
