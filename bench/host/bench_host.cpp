// What the front ends add to each look: the snapshot of the video state, the
// window's scan for changed rows, and a capture's PNG beside a hand-written
// zlib encoder.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "capture.h"
#include "machine.h"
#include "png_indexed.h"
#include "png_zlib.h"
#include "snapshot.h"

namespace {

// Every look copies the mode, both memories and the DAC.
void BM_video_snapshot(benchmark::State &state) {
    static VideoSnapshot v;
    for (auto _ : state) {
        video_snapshot(v);
        benchmark::DoNotOptimize(v.frame[0]);
    }
}
BENCHMARK(BM_video_snapshot);

// The window's worst case: nothing changed, every row compared.
void BM_frame_rows_unchanged(benchmark::State &state) {
    static uint8_t a[FRAME_BYTES], b[FRAME_BYTES];
    int first, last;
    for (auto _ : state) benchmark::DoNotOptimize(frame_rows_differ(a, b, &first, &last));
}
BENCHMARK(BM_frame_rows_unchanged);

// A frame of flat areas and edges, as the scene has: blocks of 250 colours.
struct Picture {
    std::vector<uint8_t> frame, rgb;
    Picture() : frame(FRAME_BYTES), rgb(DAC_BYTES) {
        for (int y = 0; y < FRAME_H; y++)
            for (int x = 0; x < FRAME_W; x++)
                frame[size_t(y * FRAME_W + x)] = uint8_t((x / 8 + y / 8 * 40) % 250);
        for (int i = 0; i < DAC_BYTES; i++) rgb[size_t(i)] = uint8_t(i * 7);
    }
};

// The text page as a capture draws it: the page of the text display.
struct TextPicture {
    std::vector<uint8_t> pixels;
    TextPicture() : pixels(TEXT_W * TEXT_H) {
        Font font{};
        for (int c = 0; c < 256; c++)
            for (int r = 0; r < FONT_H; r++) font.glyph[c][r] = uint8_t(c * 37 + r * 11);
        uint8_t page[TEXT_PAGE_BYTES];
        for (int i = 0; i < TEXT_PAGE_BYTES; i += 2)
            page[i] = i % 160 < 40 ? uint8_t('A' + i % 26) : ' ', page[i + 1] = 0x07;
        text_render(page, font, pixels.data());
    }
};

using Encoder = std::vector<uint8_t> (*)(int, int, const uint8_t *, const uint8_t *, int);

void frame_png(benchmark::State &state, Encoder encode) {
    static Picture p;
    size_t bytes = 0;
    for (auto _ : state) bytes = encode(FRAME_W, FRAME_H, p.frame.data(), p.rgb.data(), 256).size();
    state.counters["bytes"] = double(bytes);
}

void text_png(benchmark::State &state, Encoder encode) {
    static TextPicture t;
    size_t bytes = 0;
    for (auto _ : state) bytes = encode(TEXT_W, TEXT_H, t.pixels.data(), TEXT_RGB, 16).size();
    state.counters["bytes"] = double(bytes);
}

BENCHMARK_CAPTURE(frame_png, libpng, png_indexed);
BENCHMARK_CAPTURE(frame_png, zlib, png_zlib_indexed);
BENCHMARK_CAPTURE(text_png, libpng, png_indexed);
BENCHMARK_CAPTURE(text_png, zlib, png_zlib_indexed);

} // namespace

BENCHMARK_MAIN();
