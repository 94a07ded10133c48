// What the front ends add to each look: the snapshot of the video state, the
// window's scan for changed rows, and a capture's PNG beside a hand-written
// zlib encoder.
#include <benchmark/benchmark.h>

#include <chafa.h>
#include <cstring>
#include <memory>
#include <vector>

#include "capture.h"
#include "machine.h"
#include "png_indexed.h"
#include "png_zlib.h"
#include "scale.h"
#include "snapshot.h"
#include "termpic.h"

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

// The terminal picture at 80 x 25 as the banner moves one pixel: a frame of
// blocks, and text-like stripes along the banner rows. The pixel kinds have
// cells of 9 x 19 pixels, as xterm's at its default font size.
struct BannerFrame {
    std::unique_ptr<VideoSnapshot> v{new VideoSnapshot};
    int step = 0;
    BannerFrame() {
        Picture p;
        memcpy(v->frame, p.frame.data(), FRAME_BYTES);
        for (int i = 0; i < DAC_BYTES; i++) v->dac[i] = uint8_t(i * 7 % 64);
        next();
    }
    void next() {
        step++;
        for (int y = 190; y < FRAME_H; y++)
            for (int x = 0; x < FRAME_W; x++)
                v->frame[y * FRAME_W + x] = ((x + step) / 3 + y) % 5 == 0 ? 250 : uint8_t(y);
    }
};

PictureLayout banner_layout(PictureKind kind) {
    CellPixels cell = kind == PictureKind::SYMBOLS ? CellPixels{} : CellPixels{9, 19};
    return picture_layout(kind, 80, 24, cell);
}

void banner_step(benchmark::State &state, PictureKind kind) {
    static BannerFrame f;
    auto picture = make_term_picture(kind, ColourDepth::DIRECT, banner_layout(kind));
    picture->draw(*f.v, true);
    size_t bytes = 0, steps = 0;
    for (auto _ : state) {
        f.next();
        bytes += picture->draw(*f.v, false).size();
        steps++;
    }
    state.counters["bytes"] = double(bytes) / double(steps);
}
BENCHMARK_CAPTURE(banner_step, symbols, PictureKind::SYMBOLS);
BENCHMARK_CAPTURE(banner_step, sixel, PictureKind::SIXEL);
BENCHMARK_CAPTURE(banner_step, kitty, PictureKind::KITTY);

// The peer: chafa's own sixel encoder for the same band, the rows from the
// one where the banner begins to the picture's foot.
void banner_step_chafa_sixel(benchmark::State &state) {
    static BannerFrame f;
    PictureLayout l = banner_layout(PictureKind::SIXEL);
    int top = 190 * l.height / FRAME_H / l.cell_h * l.cell_h, n = l.height - top;
    std::vector<uint8_t> px(size_t(l.width) * size_t(n) * 4);
    ChafaTermInfo *info = chafa_term_info_new();
    chafa_term_info_set_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS, "\x1bP%1;%2;%3q", nullptr);
    chafa_term_info_set_seq(info, CHAFA_TERM_SEQ_END_SIXELS, "\x1b\\", nullptr);
    size_t bytes = 0, steps = 0;
    for (auto _ : state) {
        f.next();
        frame_rgba(*f.v, l.width, l.height, {0, top, l.width, n}, px.data());
        ChafaCanvasConfig *config = chafa_canvas_config_new();
        chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SIXELS);
        chafa_canvas_config_set_cell_geometry(config, 1, 1);
        chafa_canvas_config_set_geometry(config, l.width, n);
        ChafaCanvas *canvas = chafa_canvas_new(config);
        chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, px.data(), l.width, n,
                                     l.width * 4);
        GString *s = chafa_canvas_print(canvas, info);
        bytes += s->len;
        steps++;
        g_string_free(s, TRUE);
        chafa_canvas_unref(canvas);
        chafa_canvas_config_unref(config);
    }
    chafa_term_info_unref(info);
    state.counters["bytes"] = double(bytes) / double(steps);
}
BENCHMARK(banner_step_chafa_sixel);

} // namespace

BENCHMARK_MAIN();
