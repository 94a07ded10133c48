// A small program on the virtual PC for the front ends' end-to-end tests: the
// test picture in mode 13h with its palette loaded through the DAC ports, then
// a line of text in mode 3. Prints every key the BIOS stores; each mode lasts
// until as many ESCs as its argument says (default 1).
#include "../../pc/pc.h"
#include "test_picture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The BIOS keyboard ring in the data area at 0040h.
bool next_key(uint8_t &ch, uint8_t &scan) {
    cpu_cli();
    uint8_t *bda = mk_fp(0x40, 0);
    uint16_t head, tail;
    memcpy(&head, bda + 0x1A, 2);
    memcpy(&tail, bda + 0x1C, 2);
    bool got = head != tail;
    if (got) {
        ch = bda[head], scan = bda[head + 1];
        head = uint16_t(head + 2 == 0x3E ? 0x1E : head + 2);
        memcpy(bda + 0x1A, &head, 2);
    }
    cpu_sti();
    return got;
}

void until_escapes(int escapes) {
    while (escapes > 0) {
        uint8_t ch, scan;
        if (!next_key(ch, scan)) {
            cpu_idle();
            continue;
        }
        printf("key %d %d\n", ch, scan);
        fflush(stdout);
        if (ch == 27) escapes--;
    }
}

// The front ends type only to a system that listens to the keyboard, as the
// demonstration does with its hook; this one passes every key to the BIOS.
isr_t bios_keyboard;
void listen() { cpu_int(bios_keyboard); }

} // namespace

int main(int argc, char **argv) {
    int escapes = argc > 1 ? atoi(argv[1]) : 1;
    bios_keyboard = dos_getvect(0x09);
    dos_setvect(0x09, listen);
    uint8_t frame[64000], dac[768];
    test_picture(frame, dac);
    bios_setmode(0x13);
    for (int i = 0; i < 256; i++) {
        port_out(0x3C6, 0xFF);
        port_out(0x3C8, uint8_t(i));
        for (int c = 0; c < 3; c++) port_out(0x3C9, dac[i * 3 + c]);
    }
    memcpy(mk_fp(0xA000, 0), frame, sizeof frame);
    puts("mode 13h");
    fflush(stdout);
    until_escapes(escapes);
    bios_setmode(3);
    const char text[] = "TOVRA \x01\xB1\xDB";
    for (size_t i = 0; i < strlen(text); i++) {
        mk_fp(0xB800, 0)[i * 2] = uint8_t(text[i]);
        mk_fp(0xB800, 0)[i * 2 + 1] = 0x1E;
    }
    puts("mode 3");
    fflush(stdout);
    until_escapes(1);
    return 0;
}
