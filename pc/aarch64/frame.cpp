// A new task's first frame, laid out as switch.h says, resumed in
// pc_task_start (switch.S).
#include "pc.h"

#include <cstring>

extern "C" void pc_task_start();

namespace {
struct Frame {
    uint64_t fpcr;
    uint64_t resume;
    uint64_t entry, arg, exit_fn;
    uint64_t unused;
};
static_assert(sizeof(Frame) == 48, "frame must match switch.S");
} // namespace

void *cpu_initframe(void *top, entry_t entry, uint32_t arg, void (*exit_fn)()) {
    // The stack pointer must stay 16-byte aligned at every instant here.
    uintptr_t sp = (reinterpret_cast<uintptr_t>(top) & ~uintptr_t(15)) - 16 - sizeof(Frame);
    Frame f = {};
    // A new task starts with its creator's rounding and flush-to-zero modes.
    asm volatile("mrs %0, fpcr" : "=r"(f.fpcr));
    f.resume = reinterpret_cast<uint64_t>(&pc_task_start);
    f.entry = reinterpret_cast<uint64_t>(entry);
    f.arg = arg;
    f.exit_fn = reinterpret_cast<uint64_t>(exit_fn);
    std::memcpy(reinterpret_cast<void *>(sp), &f, sizeof f);
    return reinterpret_cast<void *>(sp);
}
