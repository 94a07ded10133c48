/*
 * Formats text through a fixed 256-byte buffer, so a longer result is cut to 255 characters;
 * decimal shares that limit.
 */
#include "text.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

std::string printed(const char *fmt, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

std::string decimal(double v, int places) {
    std::string s = printed("%.*f", places, v);
    std::replace(s.begin(), s.end(), '.', ',');
    return s;
}
