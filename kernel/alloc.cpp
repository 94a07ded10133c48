// Every kernel allocation passes here: nodes and task stacks. Tests can make
// the next allocations fail, and can see how many nodes are alive.
#include "kalloc.h"

#include "kassert.h"
#include "list.h"

#include <cstdio>
#include <cstdlib>

namespace {
uint32_t skip_left = 0; // allocations still to grant before failing
uint32_t fail_left = 0; // allocations to refuse after that
int32_t nodes_alive = 0;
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

int32_t kernel_live_nodes() {
    return nodes_alive;
}

void *Node::operator new(std::size_t size, const std::nothrow_t &) noexcept {
    if (!kalloc_permitted()) return nullptr;
    void *p = std::malloc(size);
    if (p) ++nodes_alive;
    return p;
}

void Node::operator delete(void *p) noexcept {
    if (!p) return;
    --nodes_alive;
    std::free(p);
}

void Node::operator delete(void *p, const std::nothrow_t &) noexcept {
    Node::operator delete(p);
}

void kernel_panic(const char *what, const char *file, int line) {
    std::fprintf(stderr, "nucleo: fallo interno: %s (%s:%d)\n", what, file, line);
    std::abort();
}
