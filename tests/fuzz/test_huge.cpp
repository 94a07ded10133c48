// A file that claims the largest picture the header can describe, 65534 by
// 65534 (4 GiB), gets its block, but costs memory only for what it holds.
#include <fstream>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include "pcx_bytes.h"
#include "sanitizer.h"
#include "temp_dir.h"

namespace {

// AddressSanitizer writes a shadow of an eighth of every block it hands out.
#ifdef PC_ASAN
const long SHADOW_KIB = 65534L * 65534 / 8 / 1024;
#else
const long SHADOW_KIB = 0;
#endif

long peak_rss_kib() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

TEST(HugeClaim, CostsMemoryInProportionToTheFile) {
    const uint32_t SIZE = 65534u * 65534u;
    for (uint32_t pairs : {0u, 64u, 1u << 16}) {
        Bytes data;
        for (uint32_t i = 0; i < pairs; i++) data.insert(data.end(), {0xFF, 7}); // 63 sevens
        Bytes file = pcx_file(good_header(65533, 65533), data);
        std::string path = temp_dir() + "/huge.pcx";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char *>(file.data()), std::streamsize(file.size()));

        long before = peak_rss_kib();
        static PcxImage img;
        pcx_load(path.c_str(), img);
        long grown = peak_rss_kib() - before;

        ASSERT_EQ(pcx_width(img), 65534);
        ASSERT_EQ(pcx_height(img), 65534);
        uint32_t stored = pairs * 63;
        if (stored) {
            EXPECT_EQ(img.pixels[stored - 1], 7);
        }
        EXPECT_EQ(img.pixels[stored], 0);
        EXPECT_EQ(img.pixels[SIZE - 1], 0);
        // At most the decoded pixels and a little slack, never the claim.
        EXPECT_LT(grown, long(stored / 1024) + SHADOW_KIB + 4096) << pairs << " pairs";
        track_freeall();
    }
}

} // namespace
