// Task stacks with a guard page below, and the table that lets the crash
// handler tell an overflow from any other fault.
#include "internal.h"

#include <atomic>
#include <new>
#ifdef PC_ASAN
#include <sanitizer/asan_interface.h>
#endif
#include <sys/mman.h>
#include <unistd.h>

namespace {
// Read from a signal handler, so atomics in blocks that are only ever added
// and never freed: a handler walks the chain while a task is being created.
// A block holds as many stacks as the demonstration ever has; more tasks
// chain more blocks, as long as memory lasts.
constexpr int BLOCK_STACKS = 256;
struct GuardBlock {
    std::atomic<uintptr_t> guards[BLOCK_STACKS];
    std::atomic<size_t> usable[BLOCK_STACKS]; // beside each guard, for the sanitizer
    std::atomic<GuardBlock *> next{nullptr};
};
GuardBlock first_block;

// The block after b, made when there is none yet; null when memory is out.
GuardBlock *next_block(GuardBlock *b) {
    GuardBlock *n = b->next.load();
    if (n) return n;
    void *m = mmap(nullptr, sizeof(GuardBlock), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                   -1, 0);
    if (m == MAP_FAILED) return nullptr;
    GuardBlock *made = new (m) GuardBlock(); // zeroed, as the first one
    if (b->next.compare_exchange_strong(n, made)) return made;
    munmap(m, sizeof(GuardBlock)); // another thread added one first
    return n;
}

template <typename F>
bool any_slot(F f) {
    for (GuardBlock *b = &first_block; b; b = b->next.load())
        for (int i = 0; i < BLOCK_STACKS; i++)
            if (f(b->guards[i], b->usable[i])) return true;
    return false;
}

// Kept, because sysconf is not safe in a signal handler.
std::atomic<uintptr_t> page_bytes{0};

uintptr_t page_size() {
    if (page_bytes.load(std::memory_order_relaxed) == 0)
        page_bytes = uintptr_t(sysconf(_SC_PAGESIZE));
    return page_bytes.load(std::memory_order_relaxed);
}
uintptr_t round_up(uintptr_t n, uintptr_t page) { return (n + page - 1) & ~(page - 1); }

// The size is stored before the guard, so that a reader that finds the
// guard finds its size with it. Stacks are made by one thread at a time
// (the kernel's, with interrupts disabled); readers may be anywhere.
bool record_guard(uintptr_t guard, size_t size) {
    for (GuardBlock *b = &first_block; b; b = next_block(b))
        for (int i = 0; i < BLOCK_STACKS; i++) {
            uintptr_t none = 0;
            if (b->guards[i].load() != 0) continue;
            b->usable[i] = size;
            if (b->guards[i].compare_exchange_strong(none, guard)) return true;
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
    any_slot([guard](std::atomic<uintptr_t> &g, std::atomic<size_t> &) {
        uintptr_t mine = guard;
        return g.compare_exchange_strong(mine, 0);
    });
    unpoison(base, round_up(size ? size : 1, page));
    munmap(reinterpret_cast<void *>(guard), round_up(size ? size : 1, page) + page);
}

bool stack_guard_hit(const void *addr) {
    uintptr_t a = reinterpret_cast<uintptr_t>(addr), page = page_bytes.load();
    return any_slot([a, page](std::atomic<uintptr_t> &g, std::atomic<size_t> &) {
        uintptr_t guard = g.load(std::memory_order_relaxed);
        return guard != 0 && a >= guard && a < guard + page;
    });
}

bool stack_bounds(const void *addr, const void **bottom, size_t *size) {
    uintptr_t a = reinterpret_cast<uintptr_t>(addr), page = page_bytes.load();
    return any_slot([&](std::atomic<uintptr_t> &g, std::atomic<size_t> &usable) {
        uintptr_t guard = g.load(std::memory_order_relaxed);
        size_t n = usable.load(std::memory_order_relaxed);
        if (guard == 0 || a < guard + page || a > guard + page + n) return false;
        *bottom = reinterpret_cast<const void *>(guard + page);
        *size = n;
        return true;
    });
}
