#include <cstdlib>

#include "pcx.h"

void *track_table[10];
int16_t track_count;

void *track_alloc(uint32_t size) {
    if (track_count >= 10) return nullptr;
    // Zeroed, so a truncated picture's missing pixels are 0; calloc maps large
    // blocks lazily, so that costs nothing for a huge one.
    void *p = std::calloc(size, 1);
    if (p) track_table[track_count++] = p;
    return p;
}

void track_freeall() {
    for (int i = 0; i < 10 && track_table[i]; i++) {
        std::free(track_table[i]);
        track_table[i] = nullptr;
    }
    track_count = 0;
}
