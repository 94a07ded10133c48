// The I/O bus: each port goes to its device, and every access may be recorded.
#include "internal.h"
#include "machine.h"

#include <atomic>

namespace {
// Fixed room, so that handlers in a signal can record without the heap.
constexpr uint32_t RECORD_SIZE = 1u << 16;
PortAccess accesses[RECORD_SIZE];
std::atomic<uint32_t> accesses_len{0};
std::atomic<bool> recording{false};

void record(uint16_t port, uint8_t value, bool out) {
    if (!recording.load(std::memory_order_relaxed)) return;
    uint32_t i = accesses_len.fetch_add(1, std::memory_order_relaxed);
    if (i < RECORD_SIZE) accesses[i] = PortAccess{port, value, out};
}
} // namespace

void pc_record_ports(bool on) {
    recording.store(false);
    accesses_len.store(0);
    recording.store(on);
}

std::vector<PortAccess> pc_port_record() {
    uint32_t n = accesses_len.load();
    if (n > RECORD_SIZE) n = RECORD_SIZE;
    return std::vector<PortAccess>(accesses, accesses + n);
}

// The trace port reports on the program and is left out of the record of
// what the program did with the others.
void port_out(uint16_t port, uint8_t value) {
    if (port == TRACE_PORT) return trace_out(value);
    record(port, value, true);
    if (port >= 0x40 && port <= 0x43)
        pit_out(port, value);
    else if (port == 0x3C6 || port == 0x3C8 || port == 0x3C9)
        dac_out(port, value);
}

uint8_t port_in(uint16_t port) {
    if (port == TRACE_PORT) return trace_in();
    uint8_t value = 0xFF;
    if (port == 0x60) value = kbc_data();
    record(port, value, false);
    return value;
}
