// The BIOS handlers found at vectors 08h and 09h at power-on, and the
// keyboard controller that the front ends feed.
#include "internal.h"
#include "machine.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace {
constexpr uint16_t BDA = 0x0040;
constexpr uint16_t KB_HEAD = 0x1A, KB_TAIL = 0x1C, KB_START = 0x1E, KB_END = 0x3E;
constexpr uint16_t TICKS = 0x6C, MIDNIGHT = 0x70;
constexpr uint32_t TICKS_PER_DAY = 0x1800B0;

// Filled by any thread, emptied only by the CPU thread (in its handlers), so
// producers share a lock and the consumer needs none.
constexpr uint32_t KBC_SIZE = 64;
KeyEvent kbc_queue[KBC_SIZE];
std::atomic<uint32_t> kbc_head{0}, kbc_tail{0};
std::mutex kbc_producers;
uint8_t kbc_last = 0;

uint16_t bda_word(uint16_t off) {
    uint16_t w;
    std::memcpy(&w, mk_fp(BDA, off), 2);
    return w;
}
void set_bda_word(uint16_t off, uint16_t w) { std::memcpy(mk_fp(BDA, off), &w, 2); }

void eoi() { port_out(0x20, 0x20); }

void bios_timer() {
    uint32_t t;
    std::memcpy(&t, mk_fp(BDA, TICKS), 4);
    if (++t >= TICKS_PER_DAY) {
        t = 0;
        *mk_fp(BDA, MIDNIGHT) = 1;
    }
    std::memcpy(mk_fp(BDA, TICKS), &t, 4);
    eoi();
}

// Appends a key as the PC BIOS does: full when one more would make tail equal head.
void bios_store_key(uint8_t ch, uint8_t scan) {
    uint16_t tail = bda_word(KB_TAIL);
    uint16_t next = tail + 2 == KB_END ? KB_START : tail + 2;
    if (next == bda_word(KB_HEAD)) return;
    *mk_fp(BDA, tail) = ch;
    *mk_fp(BDA, tail + 1) = scan;
    set_bda_word(KB_TAIL, next);
}

void bios_keyboard() {
    port_in(0x60);
    KeyEvent ev;
    if (kbc_take(&ev) && ev.press) bios_store_key(ev.ch, ev.scan);
    eoi();
}
} // namespace

uint8_t kbc_data() {
    uint32_t head = kbc_head.load(std::memory_order_relaxed);
    if (head == kbc_tail.load(std::memory_order_acquire)) return kbc_last;
    const KeyEvent &ev = kbc_queue[head % KBC_SIZE];
    return ev.press ? ev.scan : uint8_t(ev.scan | 0x80);
}

bool kbc_take(KeyEvent *ev) {
    uint32_t head = kbc_head.load(std::memory_order_relaxed);
    if (head == kbc_tail.load(std::memory_order_acquire)) return false;
    *ev = kbc_queue[head % KBC_SIZE];
    kbc_last = ev->press ? ev->scan : uint8_t(ev->scan | 0x80);
    kbc_head.store(head + 1, std::memory_order_release);
    // Like the controller, the next byte raises the line again once this is taken.
    if (head + 1 != kbc_tail.load(std::memory_order_acquire)) irq_raise(1);
    return true;
}

void pc_key_event(uint8_t ch, uint8_t scan, bool press) {
    {
        std::lock_guard<std::mutex> lock(kbc_producers);
        uint32_t tail = kbc_tail.load(std::memory_order_relaxed);
        if (tail - kbc_head.load(std::memory_order_acquire) == KBC_SIZE) return; // overrun
        kbc_queue[tail % KBC_SIZE] = KeyEvent{ch, scan, press};
        kbc_tail.store(tail + 1, std::memory_order_release);
    }
    irq_kick(1);
}

uint32_t pc_key_room() {
    std::lock_guard<std::mutex> lock(kbc_producers);
    return KBC_SIZE -
           (kbc_tail.load(std::memory_order_relaxed) - kbc_head.load(std::memory_order_acquire));
}

bool pc_keyboard_hooked() { return dos_getvect(0x09) != bios_keyboard; }

void bios_power_on() {
    set_bda_word(KB_HEAD, KB_START);
    set_bda_word(KB_TAIL, KB_START);
    dos_setvect(0x08, bios_timer);
    dos_setvect(0x09, bios_keyboard);
    bios_setmode(3);
}
