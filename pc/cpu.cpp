// The C++ side of the CPU-specific stack switch (x86_64/switch.S or a sibling).
#include "internal.h"

// A new task runs with interrupts enabled, and whatever became pending while
// they were masked for the switch is delivered before its first instruction.
extern "C" void pc_task_begin() {
    fiber_arrived(nullptr);
    cpu_sti();
}

#ifdef PC_ASAN
extern "C" void pc_cpu_switch(pick_t pick);

void cpu_switch(pick_t pick) {
    // Kept in this frame while the stack sleeps, as the sanitizer asks.
    void *fake_stack = nullptr;
    pc_cpu_switch(fiber_pick(pick, &fake_stack));
    fiber_arrived(fake_stack);
}
#endif
