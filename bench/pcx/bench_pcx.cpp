#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pcx.h"

namespace {

// The busy 2000 x 2000 picture that Pillow wrote (peers/busy_picture.py),
// named by TOVRA_BUSY_PCX: the same file the Pillow peer decodes.
void BM_pcx_load_busy(benchmark::State &state) {
    const char *path = std::getenv("TOVRA_BUSY_PCX");
    FILE *probe = path ? std::fopen(path, "rb") : nullptr;
    if (!probe) {
        state.SkipWithError("TOVRA_BUSY_PCX no nombra el dibujo (bench/peers/busy_picture.py)");
        return;
    }
    std::fclose(probe);
    static PcxImage img;
    for (auto _ : state) {
        pcx_load(path, img);
        benchmark::DoNotOptimize(img.pixels[3999999]);
        track_freeall();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 4000000);
}
BENCHMARK(BM_pcx_load_busy)->Unit(benchmark::kMillisecond);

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
