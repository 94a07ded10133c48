// Every kernel allocation passes here: nodes and task stacks. Tests can make
// the next allocations fail, and can see how many nodes are alive.
#include "kalloc.h"

#include "kassert.h"
#include "list.h"
#include "sanitizer.h"

#include <cstdio>
#include <cstdlib>

namespace {
uint32_t skip_left = 0; // allocations still to grant before failing
uint32_t fail_left = 0; // allocations to refuse after that
int32_t nodes_alive = 0;

// Released nodes kept for reuse by size: a mailbox exchange makes and frees
// two nodes a message, and the heap's own path costs more than the rest of
// it. Nodes are made and released only with interrupts disabled, so no lock.
// Left out under AddressSanitizer, which must see every release.
#ifdef PC_ASAN
constexpr int KEPT_PER_SIZE = 0;
#else
constexpr int KEPT_PER_SIZE = 64;
#endif
constexpr std::size_t GRAIN = 16;
constexpr int SIZES = 8; // nodes up to 128 bytes
struct Kept {
    Kept *next;
    std::size_t size;
};
Kept *kept[SIZES];
int kept_count[SIZES];

int size_class(std::size_t size) {
    std::size_t c = (size + GRAIN - 1) / GRAIN - 1;
    return c < std::size_t(SIZES) ? int(c) : -1;
}

void *take_kept(std::size_t size) {
    int c = size_class(size);
    if (c < 0 || !kept[c]) return std::malloc(c < 0 ? size : (c + 1) * GRAIN);
    Kept *k = kept[c];
    kept[c] = k->next;
    --kept_count[c];
    return k;
}

void give_back(void *p, std::size_t size) {
    int c = size_class(size);
    if (c < 0 || kept_count[c] >= KEPT_PER_SIZE) return std::free(p);
    Kept *k = static_cast<Kept *>(p);
    k->next = kept[c];
    kept[c] = k;
    ++kept_count[c];
}
} // namespace

void kernel_fail_allocs(uint32_t n, uint32_t after) {
    skip_left = after;
    fail_left = n;
}

bool kalloc_permitted() {
    if (skip_left > 0) {
        --skip_left;
        return true;
    }
    if (fail_left > 0) {
        --fail_left;
        return false;
    }
    return true;
}

void kernel_release_kept() {
    for (int c = 0; c < SIZES; c++) {
        while (Kept *k = kept[c]) {
            kept[c] = k->next;
            std::free(k);
        }
        kept_count[c] = 0;
    }
}

int32_t kernel_kept_limit() { return KEPT_PER_SIZE; }

int32_t kernel_live_nodes() { return nodes_alive; }

void *Node::operator new(std::size_t size, const std::nothrow_t &) noexcept {
    if (!kalloc_permitted()) return nullptr;
    void *p = take_kept(size);
    if (p) ++nodes_alive;
    return p;
}

void Node::operator delete(void *p, std::size_t size) noexcept {
    if (!p) return;
    --nodes_alive;
    give_back(p, size);
}

// Only if a constructor threw, which none does.
void Node::operator delete(void *p, const std::nothrow_t &) noexcept {
    if (!p) return;
    --nodes_alive;
    std::free(p);
}

void kernel_panic(const char *what, const char *file, int line) {
    std::fprintf(stderr, "nucleo: fallo interno: %s (%s:%d)\n", what, file, line);
    std::abort();
}
