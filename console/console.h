// The console: character cells of the colour text page and the keyboard hook
// that collects keystrokes in a ring of our own.
#pragma once

#include <cstdint>

#include "pc.h"

// ---- Text page at B800h:0000h, 80 x 25 cells of (character, attribute).
// No clipping: the offset is linear, so column 80 of a row is column 0 of the next.
void putcell(uint8_t ch, int16_t col, int16_t row, uint8_t attr);
void putstr(const char *s, int16_t col, int16_t row, uint8_t attr);
void clearscreen(uint8_t attr);

// ---- Keyboard hook on vector 09h.
// One producer (kbd_isr) and one consumer (the main task); the handler stores
// the byte before it advances kbd_in, so no lock is needed.
extern volatile uint8_t kbd_ring[256];
extern volatile uint16_t kbd_in;
extern volatile uint16_t kbd_out;
extern isr_t kbd_old;

void kbd_isr();
void kbd_install();
void kbd_remove();
int16_t kbd_hit();
// Returns 0 and changes nothing when the ring is empty.
uint8_t kbd_get();
