// A new task's first frame, laid out for the pops of cpu_switch (switch.S).
#include "pc.h"

#include <cstring>

extern "C" void pc_task_start();

namespace {
struct Frame {
    uint32_t mxcsr;
    uint16_t fpucw;
    uint16_t unused;
    uint64_t r15, r14, r13, r12, rbx, rbp;
    uint64_t ret;
};
static_assert(sizeof(Frame) == 64, "frame must match switch.S");
} // namespace

void *cpu_initframe(void *top, entry_t entry, uint32_t arg, void (*exit_fn)()) {
    // After the final ret the stack must be 16-byte aligned, as pc_task_start calls.
    uintptr_t sp = (reinterpret_cast<uintptr_t>(top) & ~uintptr_t(15)) - 16 - sizeof(Frame);
    Frame f = {};
    // A new task starts with its creator's rounding and exception masks.
    asm volatile("stmxcsr %0" : "=m"(f.mxcsr));
    asm volatile("fnstcw %0" : "=m"(f.fpucw));
    f.r12 = reinterpret_cast<uint64_t>(entry);
    f.r13 = arg;
    f.r14 = reinterpret_cast<uint64_t>(exit_fn);
    f.ret = reinterpret_cast<uint64_t>(&pc_task_start);
    std::memcpy(reinterpret_cast<void *>(sp), &f, sizeof f);
    return reinterpret_cast<void *>(sp);
}
