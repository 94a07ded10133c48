// Pictures written by Pillow and ImageMagick load to what those tools read back.
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "pcx_bytes.h"
#include "shell_quote.h"
#include "temp_dir.h"

namespace {

const int W = 38, H = 25; // as make_tool_pcx.py draws it

Bytes slurp(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

class Interop : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir = temp_dir();
        // A missing tool fails here: the test never skips.
        std::string cmd = shell_quote(PYTHON) + " " + shell_quote(MAKE_TOOL_PCX) + " " +
                          shell_quote(dir) + " convert";
        made = std::system(cmd.c_str()) == 0;
    }
    void SetUp() override { ASSERT_TRUE(made) << "make_tool_pcx.py failed"; }
    void TearDown() override { track_freeall(); }

    // Loads a tool's file; its odd height gains a row that the tools do not show.
    static void load(const char *name, PcxImage &img) {
        pcx_load((dir + "/" + name).c_str(), img);
        ASSERT_EQ(pcx_width(img), W);
        ASSERT_EQ(pcx_height(img), H + 1);
    }
    static std::string dir;
    static bool made;
};
std::string Interop::dir;
bool Interop::made;

TEST_F(Interop, PillowPixelsAndPalette) {
    PcxImage img{};
    load("pil.pcx", img);
    EXPECT_EQ(Bytes(img.pixels, img.pixels + W * H), slurp(dir + "/pil.idx"));
    Bytes pal = slurp(dir + "/pil.pal");
    ASSERT_EQ(pal.size(), 768u);
    for (int i = 0; i < 768; i++) ASSERT_EQ(img.palette[i / 3][i % 3], pal[i] / 4) << i;
}

TEST_F(Interop, ImageMagickColoursThroughThePalette) {
    PcxImage img{};
    load("im.pcx", img);
    Bytes rgb = slurp(dir + "/im.rgb");
    ASSERT_EQ(rgb.size(), size_t{W} * H * 3);
    for (int p = 0; p < W * H; p++)
        for (int k = 0; k < 3; k++)
            ASSERT_EQ(img.palette[img.pixels[p]][k], rgb[p * 3 + k] / 4) << "pixel " << p;
}

} // namespace
