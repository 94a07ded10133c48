// A new task's first frame, laid out as switch.h says, resumed in
// pc_task_start (switch.S).
#include "pc.h"

#include <cstring>

extern "C" void pc_task_start();

namespace {
struct Frame {
    uint32_t mxcsr;
    uint16_t fpucw;
    uint16_t unused;
    uint64_t resume;
    uint64_t entry, arg, exit_fn;
    uint64_t unused2;
};
static_assert(sizeof(Frame) == 48, "frame must match switch.S");
} // namespace

void *cpu_initframe(void *top, entry_t entry, uint32_t arg, void (*exit_fn)()) {
    // Aligned so that pc_task_start, having taken the frame, calls with the
    // stack 16-byte aligned.
    uintptr_t sp = (reinterpret_cast<uintptr_t>(top) & ~uintptr_t(15)) - 16 - sizeof(Frame);
    Frame f = {};
    // A new task starts with its creator's rounding and exception masks.
    asm volatile("stmxcsr %0" : "=m"(f.mxcsr));
    asm volatile("fnstcw %0" : "=m"(f.fpucw));
    f.resume = reinterpret_cast<uint64_t>(&pc_task_start);
    f.entry = reinterpret_cast<uint64_t>(entry);
    f.arg = arg;
    f.exit_fn = reinterpret_cast<uint64_t>(exit_fn);
    std::memcpy(reinterpret_cast<void *>(sp), &f, sizeof f);
    return reinterpret_cast<void *>(sp);
}
