// Task stacks with a guard page below, and the table that lets the crash
// handler tell an overflow from any other fault.
#include "internal.h"

#include <atomic>
#include <sys/mman.h>
#include <unistd.h>

namespace {
// Read from a signal handler, so a fixed table of atomics, no heap.
constexpr int MAX_STACKS = 256;
std::atomic<uintptr_t> guards[MAX_STACKS];

// Kept, because sysconf is not safe in a signal handler.
std::atomic<uintptr_t> page_bytes{0};

uintptr_t page_size() {
    if (page_bytes.load(std::memory_order_relaxed) == 0)
        page_bytes = uintptr_t(sysconf(_SC_PAGESIZE));
    return page_bytes.load(std::memory_order_relaxed);
}
uintptr_t round_up(uintptr_t n, uintptr_t page) {
    return (n + page - 1) & ~(page - 1);
}

bool record_guard(uintptr_t guard) {
    for (auto &g : guards) {
        uintptr_t none = 0;
        if (g.compare_exchange_strong(none, guard)) return true;
    }
    return false;
}
} // namespace

void *cpu_stack_alloc(uint32_t size) {
    uintptr_t page = page_size();
    uintptr_t len = round_up(size ? size : 1, page) + page;
    void *map = mmap(nullptr, len, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (map == MAP_FAILED) return nullptr;
    auto guard = reinterpret_cast<uintptr_t>(map);
    auto base = reinterpret_cast<void *>(guard + page);
    if (mprotect(base, len - page, PROT_READ | PROT_WRITE) != 0 || !record_guard(guard)) {
        munmap(map, len);
        return nullptr;
    }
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
