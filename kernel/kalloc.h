// Test support: control and observe the kernel's allocations.
#pragma once

#include <cstdint>

// Let `after` allocations succeed, then make the next `n` fail (stack blocks,
// tasks, messages and mailboxes alike). kernel_fail_allocs(0, 0) ends it.
void kernel_fail_allocs(uint32_t n, uint32_t after = 0);

// How many released nodes of each size are kept for reuse: none under
// AddressSanitizer, which must see every release to catch a use after it.
int32_t kernel_kept_limit();

// Nodes (tasks, messages, mailboxes) currently allocated.
int32_t kernel_live_nodes();

// Whether the next kernel allocation may go ahead; consumes one step of the
// plan set by kernel_fail_allocs.
bool kalloc_permitted();

// Gives the released nodes kept for reuse back to the heap, so that a test
// can compare the heap's use before and after. Interrupts disabled, or the
// kernel stopped.
void kernel_release_kept();

// Task stacks currently allocated (defined with the kernel proper).
int32_t kernel_live_stacks();
