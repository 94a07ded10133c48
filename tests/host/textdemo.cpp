// Not part of the demonstration: a page of every character in every colour
// pair, and an echo of the key bytes that reach the ring, for the terminal's
// end-to-end tests. ESC ends it. With -b, the BIOS keyboard buffer as it is
// left (its head, its tail and the 16 words of every key it stored last)
// follows the bytes where nothing is drawn.
#include <cstdio>
#include <string>
#include <unistd.h>

#include "console.h"
#include "pc.h"
#include "textdemo.h"

std::string bios_buffer() {
    std::string s = "bios";
    for (uint16_t off = 0x1A; off < 0x3E; off++) {
        char hex[4];
        snprintf(hex, sizeof hex, " %02X", *mk_fp(0x40, off));
        s += hex;
    }
    return s;
}

int main(int argc, char **argv) {
    bool bios = argc > 1 && std::string(argv[1]) == "-b";
    // -p: a line on standard output first, and a wait for Enter, before any drawing.
    if (argc > 1 && argv[1][0] == '-' && argv[1][1] == 'p') {
        puts("Pulse Intro");
        fflush(stdout);
        char line[16];
        if (!fgets(line, sizeof line, stdin)) return 1;
    }
    clearscreen(0x07);
    for (int16_t r = 0; r < DEMO_ROWS; r++)
        for (int16_t c = 0; c < DEMO_COLS; c++) putcell(demo_char(c, r), c, r, demo_attr(c, r));
    putstr("Teclas:", 0, DEMO_ECHO_ROW, 0x0F);
    kbd_install();
    int16_t col = 8;
    std::string got;
    for (;;) {
        while (!kbd_hit()) cpu_idle();
        uint8_t b = kbd_get();
        char hex[4];
        snprintf(hex, sizeof hex, "%02X ", b);
        putstr(hex, col, DEMO_ECHO_ROW, 0x0E);
        col = int16_t(col + 3);
        got += hex;
        if (b == 27) break;
    }
    kbd_remove();
    // Where nothing is drawn, the bytes go to standard output for the test.
    if (!isatty(1)) printf("%s\n", got.c_str());
    if (!isatty(1) && bios) printf("%s\n", bios_buffer().c_str());
    return 0;
}
