/*
 * Hands the picture names, the banner's segments and last the display mode to the trace hooks,
 * which send nothing unless a trace is wanted.
 */
#include "runfacts.h"

#include "app_events.h"
#include "build.h"
#include "settings.h"

// In the order a replay reads them: the table, philosophers 1 to 5, the banner.
static const char *const PICTURES[] = {"mesa.pcx",  "filo1.pcx", "filo2.pcx", "filo3.pcx",
                                       "filo4.pcx", "filo5.pcx", BANNER_FILE};

void tell_display() {
    for (const char *name : PICTURES) trace_text(TRACE_TEXT_PICTURE, name);
    for (const BannerSegment &s : BANNER_TEXT) {
        char segment[128] = {static_cast<char>(s.attr ? s.attr : 0xFF)};
        int n = 1;
        // At most 126 characters follow the attribute byte, which leaves index 127 for the closing
        // zero.
        for (const char *c = s.text; *c && n < int(sizeof segment) - 1; c++) segment[n++] = *c;
        segment[n] = 0;
        trace_text(TRACE_TEXT_BANNER, segment);
    }
    trace_display(textmode != 0);
}
