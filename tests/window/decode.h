// PNG files read back by a decoder we did not write (Pillow).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Decoded {
    std::string mode; // Pillow's: "P" for indexed
    int width = 0, height = 0;
    std::vector<uint8_t> palette, pixels;
};

// False when Pillow cannot read the data.
bool decode_png(const std::vector<uint8_t> &png, Decoded &out);
bool decode_png_file(const std::string &path, Decoded &out);
// A fresh empty directory under the system's temporary one, removed when the
// process ends unless a test failed.
std::string make_temp_dir();
