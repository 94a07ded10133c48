// Shows the test picture in the window until standard input closes, printing
// every key event. "change" on standard input redraws the frame in another
// colour and prints the microseconds until its presentation was requested.
#include "../../pc/host/screen.h"
#include "fake_machine.h"
#include "test_picture.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <thread>
#include <unistd.h>

int main() {
    uint8_t dac[768];
    test_picture(fake_frame(), dac);
    fake_set_dac(dac);
    Screen *screen = make_window();
    if (!screen->open()) {
        puts("no window");
        return 1;
    }
    puts("open");
    fflush(stdout);
    for (;;) {
        screen->refresh();
        pollfd in = {STDIN_FILENO, POLLIN, 0};
        if (poll(&in, 1, 10) <= 0) continue;
        char line[64];
        if (!fgets(line, sizeof line, stdin)) break;
        if (strncmp(line, "change", 6) == 0) {
            memset(fake_frame(), fake_frame()[0] + 1, 64000);
            auto start = std::chrono::steady_clock::now();
            screen->refresh();
            auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                std::chrono::steady_clock::now() - start);
            printf("presented %lld\n", (long long)us.count());
            fflush(stdout);
        }
    }
    screen->close();
    delete screen;
    return 0;
}
