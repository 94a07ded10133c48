// Not part of the demonstration: mode 13h with two colours, left red and
// right green, for the terminal picture's tests. ESC ends it.
#include "console.h"
#include "pc.h"

int main() {
    bios_setmode(0x13);
    const uint8_t rgb[2][3] = {{63, 0, 0}, {0, 63, 0}};
    port_out(0x3C8, 1);
    for (const auto &c : rgb)
        for (uint8_t v : c) port_out(0x3C9, v);
    uint8_t *frame = mk_fp(0xA000, 0);
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++) frame[y * 320 + x] = x < 160 ? 1 : 2;
    kbd_install();
    for (;;) {
        while (!kbd_hit()) cpu_idle();
        if (kbd_get() == 27) break;
    }
    kbd_remove();
    bios_setmode(3);
    return 0;
}
