// Shared inside the kernel only.
#pragma once

#include "kernel.h"

constexpr uint32_t TASK_STACK = 64 * 1024; // a host signal frame alone takes 3 KiB

// Set while schedule waits for an interrupt with the flag set: a tick that
// arrives then only keeps the clock and must not switch.
extern bool sched_idling;

void *kstack_alloc();
void kstack_free(void *stack);
void task_destroy(Task *t);
