#include "kassert.h"
#include "kinternal.h"
#include "trace.h"

// task_block is inline, in kernel.h, and wake_key in kinternal.h.
void task_wake(uint32_t key) { wake_key<true>(key); }
