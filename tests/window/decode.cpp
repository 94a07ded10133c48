/*
 * Decodes a PNG by running a Python script on it and parsing the text the script prints, and hands
 * out temporary folders that are cleaned up at exit. In-memory data takes the same path after
 * being written to a file in such a folder.
 */
#include "decode.h"

#include "shell_quote.h"
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace {

std::vector<uint8_t> unhex(const std::string &s) {
    std::vector<uint8_t> out;
    // A lone dash stands for no bytes, because the stream extraction that reads the fields cannot
    // yield an empty one.
    if (s == "-") return out;
    for (size_t i = 0; i + 1 < s.size(); i += 2)
        out.push_back(uint8_t(std::stoi(s.substr(i, 2), nullptr, 16)));
    return out;
}

} // namespace

bool decode_png_file(const std::string &path, Decoded &out) {
    std::string cmd =
        "/usr/bin/python3 " + shell_quote(PNG_DUMP) + " " + shell_quote(path) + " 2>/dev/null";
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return false;
    std::string text;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
    // The output is read to its end first, so the script cannot block on a full pipe. A script
    // that fails makes the whole decode fail.
    if (pclose(p) != 0) return false;
    std::istringstream in(text);
    std::string pal, pix;
    if (!(in >> out.mode >> out.width >> out.height >> pal >> pix)) return false;
    out.palette = unhex(pal);
    out.pixels = unhex(pix);
    return true;
}

bool decode_png(const std::vector<uint8_t> &png, Decoded &out) {
    std::string dir = make_temp_dir(), path = dir + "/image.png";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(png.data()), std::streamsize(png.size()));
    bool ok = decode_png_file(path, out);
    std::remove(path.c_str());
    // The folder is empty by now, so a plain remove takes it.
    std::remove(dir.c_str());
    return ok;
}

namespace {
// The folders go when the test's process ends, its captures and traces with
// them, unless a test failed: the messages then name what is in them.
void remove_at_exit(const std::string &dir) {
    // Never freed, so the list is still there when the exit handler runs.
    static auto *dirs = new std::vector<std::string>;
    // A forked child inherits the handler; comparing process ids keeps it from deleting folders
    // its parent still uses.
    static const pid_t owner = getpid();
    static const bool registered =
        atexit([] {
            if (getpid() != owner || ::testing::UnitTest::GetInstance()->Failed()) return;
            std::error_code ignored;
            for (const std::string &d : *dirs) std::filesystem::remove_all(d, ignored);
        }) == 0;
    if (registered) dirs->push_back(dir);
}
} // namespace

std::string make_temp_dir() {
    char tmpl[] = "/tmp/tovra-window-XXXXXX";
    if (!mkdtemp(tmpl)) return "";
    remove_at_exit(tmpl);
    return tmpl;
}
