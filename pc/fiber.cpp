// Stack switches told to AddressSanitizer, which otherwise takes a task's
// stack for a wild region of the main one and reports false overflows.
#include "internal.h"

#ifdef PC_ASAN
#include <pthread.h>
#include <sanitizer/common_interface_defs.h>

namespace {
// The switch runs with the flag clear, so one switch at a time uses these.
pick_t chosen;
void **leaving;

// The thread that runs the kernel is its first task, on its own stack.
void thread_stack(const void **bottom, size_t *size) {
    static void *addr;
    static size_t len;
    if (!addr) {
        pthread_attr_t attr;
        pthread_getattr_np(pthread_self(), &attr);
        pthread_attr_getstack(&attr, &addr, &len);
        pthread_attr_destroy(&attr);
    }
    *bottom = addr;
    *size = len;
}

// On the stack being left: the next one is known only once pick has chosen.
void *announce(void *sp) {
    void *next = chosen(sp);
    const void *bottom;
    size_t size;
    if (!stack_bounds(next, &bottom, &size)) thread_stack(&bottom, &size);
    __sanitizer_start_switch_fiber(leaving, bottom, size);
    return next;
}
} // namespace

// No detection of use after return: it keeps returned frames on the thread's
// fake stack, which a task switch made inside a signal handler cannot carry
// along (a silent SIGSEGV in about half the runs on the fast timer). GCC 12's
// sanitizer leaves it off; GCC 14's turns it on unless told.
extern "C" const char *__asan_default_options() { return "detect_stack_use_after_return=0"; }

pick_t fiber_pick(pick_t pick, void **fake_stack) {
    chosen = pick;
    leaving = fake_stack;
    return announce;
}

void fiber_arrived(void *fake_stack) {
    __sanitizer_finish_switch_fiber(fake_stack, nullptr, nullptr);
}
#endif
