// printf into a std::string, and numbers as Spanish writes them, for the
// module's texts.
#pragma once

#include <string>

std::string printed(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// With a decimal comma.
std::string decimal(double v, int places);
