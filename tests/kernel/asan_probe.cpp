// Built by clang with AddressSanitizer, apart from the rest of the build (see
// CMakeLists.txt): clang's sanitizer must turn the node cache off as GCC's
// does, or a node used after its release goes unseen.
//   asan_probe cache   exits 0 when no released node is kept
//   asan_probe reuse   uses a released node: the sanitizer must report it
#include "kalloc.h"
#include "list.h"

#include <cstdio>
#include <cstring>

int main(int argc, char **argv) {
    if (argc == 2 && strcmp(argv[1], "cache") == 0) {
        printf("nodes kept per size: %d\n", int(kernel_kept_limit()));
        return kernel_kept_limit() == 0 ? 0 : 1;
    }
    if (argc == 2 && strcmp(argv[1], "reuse") == 0) {
        Node *n = new (std::nothrow) Node;
        delete n;
        // A kept node would hand the same block out again, unpoisoned.
        Node *again = new (std::nothrow) Node;
        printf("key %u\n", unsigned(n->getkey()));
        delete again;
        return 0;
    }
    return 2;
}
