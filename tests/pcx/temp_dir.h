// One scratch folder per test process, removed when the process ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

inline const std::string &temp_dir() {
    // Never destroyed, so the exit handler can still read it.
    static const std::string *dir = [] {
        char tmpl[] = "/tmp/tovra_pcx_XXXXXX";
        auto *d = new std::string(mkdtemp(tmpl) ? tmpl : "/tmp/tovra_pcx_fallback");
        std::atexit([] { std::filesystem::remove_all(temp_dir()); });
        return d;
    }();
    return *dir;
}
