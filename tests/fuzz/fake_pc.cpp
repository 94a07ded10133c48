// The little of the virtual PC that the picture module calls, for the fuzzer,
// which is built apart from the rest. The mode 13h frame is an allocation of
// exactly its size, so that a write outside it is caught.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc.h"

namespace {
uint8_t *frame = static_cast<uint8_t *>(std::malloc(64000));
} // namespace

// The interrupt flag's state, which pc.h's inline bracket uses; nothing is
// ever pending here.
namespace pc_flag {
std::atomic<bool> flag_if{true};
std::atomic<uint32_t> pending{0};
void deliver() {}
} // namespace pc_flag

uint8_t *mk_fp(uint16_t seg, uint16_t off) {
    if (seg != 0xA000 || off != 0) {
        std::fprintf(stderr, "fake_pc: only the frame at A000h:0000h is here\n");
        std::abort();
    }
    return frame;
}

void bios_setmode(uint8_t) { std::memset(frame, 0, 64000); }

void port_out(uint16_t, uint8_t) {}

FILE *disk_open(const char *name) { return std::fopen(name, "rb"); }
