// printf into a std::string, for the module's texts.
#pragma once

#include <string>

std::string printed(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
