// The C++ side of the CPU-specific stack switch (x86_64/switch.S or a sibling).
#include "pc.h"

extern "C" void pc_cpu_switch(pick_t pick);

// A new task runs with interrupts enabled, and whatever became pending while
// they were masked for the switch is delivered before its first instruction.
extern "C" void pc_task_begin() {
    cpu_sti();
}

void cpu_switch(pick_t pick) {
    pc_cpu_switch(pick);
}
