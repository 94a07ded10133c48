// A word for sh, whatever it holds: the clone's path may have spaces, quotes
// or a dollar in it, and a test's command must not split or expand it.
#pragma once

#include <string>

inline std::string shell_quote(const std::string &s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}
