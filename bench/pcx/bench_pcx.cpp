#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <vector>

#include "pcx.h"

namespace {

// A 2000 x 2000 picture: runs of every length mixed with literals, as a
// drawn picture has them.
std::string make_big_pcx() {
    std::string path = "/tmp/tovra_bench_big.pcx";
    PcxHeader h{};
    h.manufacturer = 10, h.version = 5, h.encoding = 1, h.bitsperpixel = 8;
    h.xmax = h.ymax = 1999, h.nplanes = 1, h.bytesperline = 2000;
    std::vector<uint8_t> f(reinterpret_cast<uint8_t *>(&h), reinterpret_cast<uint8_t *>(&h) + 128);
    for (uint32_t n = 0, i = 0; n < 2000u * 2000; i++) {
        if (i % 3) {
            uint8_t run = static_cast<uint8_t>(1 + i % 63);
            f.push_back(0xC0 | run), f.push_back(static_cast<uint8_t>(i));
            n += run;
        } else {
            f.push_back(static_cast<uint8_t>(i % 192)), n++;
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
    std::remove(path.c_str());
}
BENCHMARK(BM_pcx_load_2000x2000)->Unit(benchmark::kMillisecond);

struct Pic {
    PcxImage img{};
    std::vector<uint8_t> block;
    Pic(int w, int h) : block(size_t(w) * h) {
        img.header.xmax = uint16_t(w), img.header.ymax = uint16_t(h);
        for (size_t i = 0; i < block.size(); i++) block[i] = uint8_t(i % 7 ? i : 0);
        img.pixels = block.data();
    }
};

// The table and five sprites of the scene's sizes, then flip: one drawing.
void BM_scene(benchmark::State &state) {
    static const int SPRITES[5][4] = {{153, 45, 63, 141},
                                      {43, 44, 93, 154},
                                      {205, 42, 115, 158},
                                      {0, 38, 125, 162},
                                      {157, 35, 142, 165}};
    Pic table(320, 200);
    std::vector<Pic> sheets;
    for (const auto &s : SPRITES) sheets.emplace_back(3 * s[2], s[3]);
    if (!backbuff) video_graphics();
    for (auto _ : state) {
        blit_image(table.img);
        for (int i = 0; i < 5; i++) {
            const int *s = SPRITES[i];
            blit_sprite(int16_t(s[0]), int16_t(s[1]), int16_t(s[2]), 0, int16_t(2 * s[2] - 1),
                        int16_t(s[3] - 1), sheets[i].img);
        }
        flip();
    }
}
BENCHMARK(BM_scene)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
