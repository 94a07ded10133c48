// The kernel's own assertion: on in debug builds and in the checked build the
// tests link, so that a rule broken at run time stops with a clear message.
#pragma once

[[noreturn]] void kernel_panic(const char *what, const char *file, int line);

#if !defined(NDEBUG) || defined(TOVRA_KCHECK)
#define KCHECKED 1
#define KASSERT(c) ((c) ? (void)0 : kernel_panic(#c, __FILE__, __LINE__))
#else
#define KCHECKED 0
#define KASSERT(c) ((void)0)
#endif
