// Real-mode memory: one flat 1 MiB array addressed as segment:offset.
#include "internal.h"
#include "machine.h"

namespace {
constexpr uint32_t MEM_SIZE = 1u << 20;
alignas(64) uint8_t memory[MEM_SIZE];
} // namespace

uint8_t *mk_fp(uint16_t seg, uint16_t off) {
    // The 8086 drops the carry out of bit 19, so FFFFh:0010h is address 0.
    return &memory[((uint32_t(seg) << 4) + off) & (MEM_SIZE - 1)];
}

const uint8_t *pc_text_page() { return mk_fp(0xB800, 0); }
const uint8_t *pc_frame() { return mk_fp(0xA000, 0); }
