// Whether this build runs under AddressSanitizer: GCC says so with
// __SANITIZE_ADDRESS__, clang only through __has_feature. Code that changes
// under the sanitizer (caches it must see through, stacks it must be told of)
// tests PC_ASAN and nothing else.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define PC_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PC_ASAN 1
#endif
#endif
