/*
 * Draws the part of a scrolling row of coloured segments that falls within columns 0 to 79.
 */
#include "banner.h"

#include "console.h"

int16_t text_banner_of(const BannerSegment *segments, int n, int16_t start) {
    if (start > 79) start = 79;
    int seg = 0;
    const char *ch = segments[0].text;
    int drawn = 0;
    for (int16_t c = start; c < 80; c++) {
        if (*ch == 0) {
            if (++seg == n) break; // after the tail: nothing more
            ch = segments[seg].text;
        }
        if (c >= 0) {
            putcell(static_cast<uint8_t>(*ch), c, BANNER_ROW, segments[seg].attr);
            drawn++;
        }
        ch++;
    }
    // One column further left each call; 79 again once the text has left the screen.
    return drawn ? static_cast<int16_t>(start - 1) : 79;
}
