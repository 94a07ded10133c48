// Task stacks with a guard page below, and the table that lets the crash
// handler tell an overflow from any other fault.
#include "internal.h"

#include <atomic>
#ifdef PC_ASAN
#include <sanitizer/asan_interface.h>
#endif
#include <sys/mman.h>
#include <unistd.h>

namespace {
// Read from a signal handler, so a fixed table of atomics, no heap.
constexpr int MAX_STACKS = 256;
std::atomic<uintptr_t> guards[MAX_STACKS];
std::atomic<size_t> usable[MAX_STACKS]; // beside each guard, for the sanitizer

// Kept, because sysconf is not safe in a signal handler.
std::atomic<uintptr_t> page_bytes{0};

uintptr_t page_size() {
    if (page_bytes.load(std::memory_order_relaxed) == 0)
        page_bytes = uintptr_t(sysconf(_SC_PAGESIZE));
    return page_bytes.load(std::memory_order_relaxed);
}
uintptr_t round_up(uintptr_t n, uintptr_t page) { return (n + page - 1) & ~(page - 1); }

bool record_guard(uintptr_t guard, size_t size) {
    for (int i = 0; i < MAX_STACKS; i++) {
        uintptr_t none = 0;
        if (guards[i].compare_exchange_strong(none, guard)) {
            usable[i] = size;
            return true;
        }
    }
    return false;
}

// A stack that ended with frames still on it leaves their poisoned shadow
// behind, and the next stack mapped there would inherit it.
void unpoison(void *base, size_t len) {
#ifdef PC_ASAN
    __asan_unpoison_memory_region(base, len);
#else
    (void)base, (void)len;
#endif
}
} // namespace

void *cpu_stack_alloc(uint32_t size) {
    uintptr_t page = page_size();
    uintptr_t len = round_up(size ? size : 1, page) + page;
    void *map = mmap(nullptr, len, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (map == MAP_FAILED) return nullptr;
    auto guard = reinterpret_cast<uintptr_t>(map);
    auto base = reinterpret_cast<void *>(guard + page);
    if (mprotect(base, len - page, PROT_READ | PROT_WRITE) != 0 ||
        !record_guard(guard, len - page)) {
        munmap(map, len);
        return nullptr;
    }
    unpoison(base, len - page);
    return base;
}

void cpu_stack_free(void *base, uint32_t size) {
    if (!base) return;
    uintptr_t page = page_size();
    uintptr_t guard = reinterpret_cast<uintptr_t>(base) - page;
    for (auto &g : guards) {
        uintptr_t mine = guard;
        if (g.compare_exchange_strong(mine, 0)) break;
    }
    unpoison(base, round_up(size ? size : 1, page));
    munmap(reinterpret_cast<void *>(guard), round_up(size ? size : 1, page) + page);
}

bool stack_guard_hit(const void *addr) {
    uintptr_t a = reinterpret_cast<uintptr_t>(addr), page = page_bytes.load();
    for (auto &g : guards) {
        uintptr_t guard = g.load(std::memory_order_relaxed);
        if (guard != 0 && a >= guard && a < guard + page) return true;
    }
    return false;
}

bool stack_bounds(const void *addr, const void **bottom, size_t *size) {
    uintptr_t a = reinterpret_cast<uintptr_t>(addr), page = page_bytes.load();
    for (int i = 0; i < MAX_STACKS; i++) {
        uintptr_t base = guards[i].load(std::memory_order_relaxed) + page;
        size_t n = usable[i].load(std::memory_order_relaxed);
        if (base != page && a >= base && a <= base + n) {
            *bottom = reinterpret_cast<const void *>(base);
            *size = n;
            return true;
        }
    }
    return false;
}
