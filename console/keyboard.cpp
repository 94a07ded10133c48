#include "console.h"

volatile uint8_t kbd_ring[256];
volatile uint16_t kbd_in;
volatile uint16_t kbd_out;
isr_t kbd_old;

// The BIOS keyboard buffer's head and tail, offsets within segment 0040h.
static const uint16_t BIOS_HEAD = 0x001A;
static const uint16_t BIOS_TAIL = 0x001C;

static uint16_t bios_word(uint16_t off) {
    const uint8_t *p = mk_fp(0x0040, off);
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

static void set_bios_word(uint16_t off, uint16_t value) {
    uint8_t *p = mk_fp(0x0040, off);
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

// Runs as the vector 09h handler: the BIOS handler reads the key and
// acknowledges the interrupt controller; we only take its oldest key.
void kbd_isr() {
    cpu_int(kbd_old);
    uint16_t head = bios_word(BIOS_HEAD);
    uint16_t tail = bios_word(BIOS_TAIL);
    if (head == tail) return;
    uint8_t ch = *mk_fp(0x0040, head);
    uint16_t next = static_cast<uint16_t>((kbd_in + 1) % 256);
    // A full ring leaves the key in the BIOS buffer for the next interrupt.
    if (next == kbd_out) return;
    kbd_ring[kbd_in] = ch;
    kbd_in = next;
    // Empties the BIOS buffer: keys behind the one taken are dropped.
    set_bios_word(BIOS_HEAD, tail);
}

void kbd_install() {
    kbd_old = dos_getvect(0x09);
    dos_setvect(0x09, kbd_isr);
}

void kbd_remove() { dos_setvect(0x09, kbd_old); }

int16_t kbd_hit() { return kbd_in != kbd_out ? 1 : 0; }

uint8_t kbd_get() {
    uint16_t out = kbd_out;
    if (kbd_in == out) return 0;
    uint8_t ch = kbd_ring[out];
    kbd_out = static_cast<uint16_t>((out + 1) % 256);
    return ch;
}
