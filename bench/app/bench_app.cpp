// One redraw of the picture scene with the real pictures, beside the same six
// pictures drawn with SDL2's own blitter and beside a plain copy of the frame.
#include "display.h"
#include "pcx.h"
#include "settings.h"
#include "state.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace {

void load_pictures() {
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    std::string dir = TOVRA_ASSETS;
    pcx_load((dir + "/mesa.pcx").c_str(), table_pic);
    for (int i = 0; i < 5; ++i)
        pcx_load((dir + "/filo" + std::to_string(i + 1) + ".pcx").c_str(), phil_pic[i]);
    textmode = 0;
    video_graphics();
    set_palette(table_pic);
}

// A mix of the three states, so every sprite sheet's frames are used.
void mixed_states() {
    for (int i = 0; i < 5; ++i) state[i] = int16_t(i % 3);
}

void BM_scene_draw_states(benchmark::State &st) {
    load_pictures();
    mixed_states();
    for (auto _ : st) {
        draw_states();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_scene_draw_states)->Unit(benchmark::kMicrosecond);

// ---- The peer: 8-bit surfaces over the same pixels, one shared palette so
// that SDL copies indices unchanged, colour key 0 on the sprites; the last
// blit, back to front, stands for flip.
SDL_Surface *surface_of(const PcxImage &img, SDL_Palette *pal) {
    SDL_Surface *s = SDL_CreateRGBSurfaceWithFormatFrom(img.pixels, pcx_width(img), pcx_height(img),
                                                        8, pcx_width(img), SDL_PIXELFORMAT_INDEX8);
    SDL_SetSurfacePalette(s, pal);
    return s;
}

void scene_sdl2(benchmark::State &st, bool rle) {
    load_pictures();
    mixed_states();
    SDL_Palette *pal = SDL_AllocPalette(256);
    SDL_Surface *table = surface_of(table_pic, pal);
    SDL_Surface *sheets[5];
    for (int i = 0; i < 5; ++i) {
        sheets[i] = surface_of(phil_pic[i], pal);
        SDL_SetColorKey(sheets[i], SDL_TRUE, 0);
        SDL_SetSurfaceRLE(sheets[i], rle ? 1 : 0);
    }
    SDL_Surface *back = SDL_CreateRGBSurfaceWithFormat(0, 320, 200, 8, SDL_PIXELFORMAT_INDEX8);
    SDL_Surface *front = SDL_CreateRGBSurfaceWithFormat(0, 320, 200, 8, SDL_PIXELFORMAT_INDEX8);
    SDL_SetSurfacePalette(back, pal);
    SDL_SetSurfacePalette(front, pal);
    for (auto _ : st) {
        SDL_BlitSurface(table, nullptr, back, nullptr);
        for (const Sprite &s : SPRITES) {
            SDL_Rect from{state[s.phil] * s.w, 0, s.w, s.h};
            SDL_Rect to{s.x, s.y, s.w, s.h};
            SDL_BlitSurface(sheets[s.phil], &from, back, &to);
        }
        SDL_BlitSurface(back, nullptr, front, nullptr); // the flip
        benchmark::ClobberMemory();
    }
    for (SDL_Surface *s : {table, back, front}) SDL_FreeSurface(s);
    for (SDL_Surface *s : sheets) SDL_FreeSurface(s);
    SDL_FreePalette(pal);
}

void BM_scene_sdl2(benchmark::State &st) { scene_sdl2(st, false); }
BENCHMARK(BM_scene_sdl2)->Unit(benchmark::kMicrosecond);

// SDL's faster way for colour-keyed pictures: run-length encoded on first use.
void BM_scene_sdl2_rle(benchmark::State &st) { scene_sdl2(st, true); }
BENCHMARK(BM_scene_sdl2_rle)->Unit(benchmark::kMicrosecond);

// ---- The limit: the finished frame copied once.
void BM_frame_copy(benchmark::State &st) {
    load_pictures();
    uint8_t *frame = mk_fp(0xA000, 0);
    for (auto _ : st) {
        std::memcpy(frame, backbuff, 64000);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_frame_copy)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
