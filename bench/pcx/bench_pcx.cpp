#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pcx.h"

namespace {

// A 2000 x 2000 picture: runs of every length mixed with literals, as a
// drawn picture has them.
std::string make_big_pcx() {
    // Kept where TOVRA_BIG_PCX says, for a peer to decode the same file.
    const char *keep = std::getenv("TOVRA_BIG_PCX");
    std::string path = keep && *keep ? keep : "/tmp/tovra_bench_big.pcx";
    PcxHeader h{};
    h.manufacturer = 10, h.version = 5, h.encoding = 1, h.bitsperpixel = 8;
    h.xmax = h.ymax = 1999, h.nplanes = 1, h.bytesperline = 2000;
    std::vector<uint8_t> f(reinterpret_cast<uint8_t *>(&h), reinterpret_cast<uint8_t *>(&h) + 128);
    // Runs stop at the end of each line, as encoders write them.
    for (uint32_t row = 0, i = 0; row < 2000; row++) {
        for (uint32_t n = 0; n < 2000; i++) {
            if (i % 3) {
                uint32_t run = std::min<uint32_t>(1 + i % 63, 2000 - n);
                f.push_back(uint8_t(0xC0 | run)), f.push_back(static_cast<uint8_t>(i));
                n += run;
            } else {
                f.push_back(static_cast<uint8_t>(i % 192)), n++;
            }
        }
    }
    f.push_back(0x0C);
    f.resize(f.size() + 768, 0x80);
    FILE *out = std::fopen(path.c_str(), "wb");
    std::fwrite(f.data(), 1, f.size(), out);
    std::fclose(out);
    return path;
}

void BM_pcx_load_2000x2000(benchmark::State &state) {
    std::string path = make_big_pcx();
    static PcxImage img;
    for (auto _ : state) {
        pcx_load(path.c_str(), img);
        benchmark::DoNotOptimize(img.pixels[3999999]);
        track_freeall();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 4000000);
    const char *keep = std::getenv("TOVRA_BIG_PCX");
    if (!keep || !*keep) std::remove(path.c_str());
}
BENCHMARK(BM_pcx_load_2000x2000)->Unit(benchmark::kMillisecond);

// The demonstration's seven pictures, loaded as its start-up does.
void BM_pcx_load_pictures(benchmark::State &state) {
    static const char *const NAMES[7] = {"mesa",  "filo5", "filo4", "filo2",
                                         "filo1", "filo3", "bsemaf"};
    static PcxImage img[7];
    std::string dir = TOVRA_ASSETS;
    for (auto _ : state) {
        for (int i = 0; i < 7; i++) pcx_load((dir + "/" + NAMES[i] + ".pcx").c_str(), img[i]);
        benchmark::DoNotOptimize(img[0].pixels[0]);
        track_freeall();
    }
}
BENCHMARK(BM_pcx_load_pictures)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
