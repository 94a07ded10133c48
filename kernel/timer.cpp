#include "kassert.h"
#include "kinternal.h"
#include "trace.h"

#include <cmath>

// kernel.h says who writes each of them and when.
uint32_t msclock = 0;
int16_t yieldreq = 0;
uint16_t chaincnt = 0;
int16_t slicecnt = 0;
int16_t timerhooked = 0;
isr_t oldtimer = nullptr;

#if KCHECKED
void (*timer_isr_probe)() = nullptr;
#endif

namespace {

constexpr double TIMER_CLOCK = 1193180.0; // Hz, the timer chip's input
constexpr uint8_t TIMER_VECTOR = 0x08;

} // namespace

// timer_isr itself is inline, in kernel.h.
bool timer_tick() {
    KCALL_MASKED();
    if (chaincnt++ == 0) cpu_int(oldtimer);
    if (chaincnt == 1) chaincnt = 0;
    msclock += 55;
    trace_tick();
    return !sched_idling;
}

void timer_rate(int16_t hz) {
    uint16_t count = 0xFFFF;
    if (hz != 18) {
        // Defined for every hz: 0 gives no finite quotient and so count 0.
        double q = TIMER_CLOCK / hz;
        count = std::isfinite(q) ? uint16_t(int64_t(q)) : 0;
    }
    port_out(0x43, 0x3C); // channel 0, low then high byte, mode 2, binary
    port_out(0x40, count & 0xFF);
    port_out(0x40, count >> 8);
}

void kernel_run(int16_t on) {
    KCALL_ANY();
    cpu_cli();
    if (on == 1) {
        // Without a current task the handler would have nowhere to save the
        // interrupted stack: start nothing then.
        if (!timerhooked && (curtask || adopt_main() == 0)) {
            timer_rate(18);
            oldtimer = dos_getvect(TIMER_VECTOR);
            dos_setvect(TIMER_VECTOR, timer_isr);
            timerhooked = 1;
        }
    } else {
        if (timerhooked) dos_setvect(TIMER_VECTOR, oldtimer);
        timer_rate(18);
    }
    cpu_sti();
}

void task_sleep(uint32_t ms) {
    if (ms < 55) return; // the flag as it was
    KCALL_ANY();
    cpu_cli();
    curtask->wake = msclock + ms;
    task_switch_as(T_SLEEPING);
    cpu_sti();
}

void task_exit() {
    KCALL_ANY(); // never leaves
    cpu_cli();
    task_switch_as(T_DEAD);
    kernel_panic("una tarea terminada volvio a ejecutarse", __FILE__, __LINE__);
}
