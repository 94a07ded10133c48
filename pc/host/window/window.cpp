#include "../screen.h"
#include "capture.h"
#include "keymap.h"

#include "../../machine.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#ifdef __SANITIZE_ADDRESS__
// The leak checker of the sanitizer build: what SDL keeps until the process
// ends (its per-thread error text, the session bus) is not ours to free.
extern "C" const char *__lsan_default_suppressions() {
    return "leak:libSDL2\nleak:libdbus-1\n";
}
#endif

namespace {

class Window : public Screen {
  public:
    bool open() override;
    void close() override;
    bool refresh() override;

  private:
    bool shown();
    void key_down(const SDL_KeyboardEvent &k);
    void key_up(const SDL_KeyboardEvent &k);
    void text(const char *utf8);
    void flush_pending();
    void send(SDL_Scancode sc, BiosKey key);
    bool changed();
    void present();
    void present_surface();

    SDL_Window *win = nullptr;
    SDL_Renderer *ren = nullptr;
    SDL_Texture *tex = nullptr;
    bool direct = false; // drawing straight into the window's own surface
    bool dirty = true;
    int first_changed = 0, last_changed = 199; // frame rows to show again
    uint8_t frame[64000];
    uint8_t dac[768];
    uint8_t mask = 0;
    uint8_t pressed[SDL_NUM_SCANCODES]; // the character each held key went out with
    SDL_Scancode pending = SDL_SCANCODE_UNKNOWN;
    BiosKey pending_key{};
    bool close_wanted = false;
};

// A GL renderer that is itself software (Mesa's llvmpipe on Xvfb or without a
// GPU) spends a dozen threads on scaling each frame; SDL's own software
// renderer does the same scaling in a fraction of that.
bool renders_in_software_gl(SDL_Renderer *ren) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(ren, &info) != 0 || strncmp(info.name, "opengl", 6) != 0) return false;
    using get_string_t = const unsigned char *(*)(unsigned);
    auto get_string = reinterpret_cast<get_string_t>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned GL_RENDERER_NAME = 0x1F01;
    const char *name =
        get_string ? reinterpret_cast<const char *>(get_string(GL_RENDERER_NAME)) : nullptr;
    return name &&
           (strstr(name, "llvmpipe") || strstr(name, "softpipe") || strstr(name, "Software"));
}

bool Window::open() {
    // The framework owns the signals; SDL must not install its own.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    // Hidden until it is final: a GL renderer makes SDL create the window
    // again, and a window shown and gone at once is none to look at or close.
    win = SDL_CreateWindow("TOVRA", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 720,
                           SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (win) ren = SDL_CreateRenderer(win, -1, 0);
    direct = false;
    if (ren && renders_in_software_gl(ren)) {
        SDL_DestroyRenderer(ren);
        ren = nullptr;
        // Else SDL would give the window's own surface a GL texture again.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        direct = SDL_GetWindowSurface(win) != nullptr;
        if (direct) return shown();
    }
    if (ren)
        tex =
            SDL_CreateTexture(ren, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 320, 200);
    // 320 x 240 logical pixels: the 320 x 200 frame stretched to 4:3.
    if (!tex || SDL_RenderSetLogicalSize(ren, 320, 240) != 0) {
        close();
        return false;
    }
    return shown();
}

bool Window::shown() {
    memset(pressed, 0, sizeof pressed);
    pending = SDL_SCANCODE_UNKNOWN;
    dirty = true;
    SDL_ShowWindow(win);
    SDL_StartTextInput();
    return true;
}

void Window::close() {
    if (tex) SDL_DestroyTexture(tex);
    if (ren) SDL_DestroyRenderer(ren);
    if (win) SDL_DestroyWindow(win);
    tex = nullptr, ren = nullptr, win = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Window::send(SDL_Scancode sc, BiosKey key) {
    pressed[sc] = key.ch;
    pc_key_event(key.ch, key.scan, true);
}

void Window::flush_pending() {
    if (pending != SDL_SCANCODE_UNKNOWN) send(pending, pending_key);
    pending = SDL_SCANCODE_UNKNOWN;
}

void Window::key_down(const SDL_KeyboardEvent &k) {
    flush_pending();
    SDL_Scancode sc = k.keysym.scancode;
    if (sc == SDL_SCANCODE_F12) {
        if (!k.repeat) {
            std::string path = capture_save();
            if (!path.empty()) fprintf(stderr, "Captura guardada en %s\n", path.c_str());
        }
        return;
    }
    BiosKey key;
    if (!key_translate(sc, k.keysym.mod, key)) return;
    if (!key_is_text(sc, k.keysym.mod)) return send(sc, key);
    // Its text input event follows and tells the character the layout typed.
    pending = sc;
    pending_key = key;
}

void Window::key_up(const SDL_KeyboardEvent &k) {
    flush_pending();
    SDL_Scancode sc = k.keysym.scancode;
    BiosKey key;
    if (sc == SDL_SCANCODE_F12 || !key_translate(sc, k.keysym.mod, key)) return;
    pc_key_event(pressed[sc], key.scan, false);
}

void Window::text(const char *utf8) {
    if (pending == SDL_SCANCODE_UNKNOWN) return;
    pending_key.ch = key_typed(utf8, pending_key.ch);
    flush_pending();
}

bool Window::changed() {
    uint8_t now_dac[768];
    pc_dac_read(now_dac);
    uint8_t now_mask = pc_dac_mask();
    const uint8_t *now = pc_frame();
    bool same = !dirty && now_mask == mask && memcmp(now_dac, dac, 768) == 0 &&
                memcmp(now, frame, sizeof frame) == 0;
    if (same) return false;
    // Only the rows that differ need showing again, unless everything does.
    bool all = dirty || now_mask != mask || memcmp(now_dac, dac, 768) != 0;
    first_changed = 0, last_changed = 199;
    if (!all) {
        while (memcmp(now + first_changed * 320, frame + first_changed * 320, 320) == 0)
            first_changed++;
        while (memcmp(now + last_changed * 320, frame + last_changed * 320, 320) == 0)
            last_changed--;
    }
    memcpy(frame, now, sizeof frame);
    memcpy(dac, now_dac, 768);
    mask = now_mask;
    dirty = false;
    return true;
}

// A software display: scaled here into the window's surface, and only the
// changed rows sent to the display server. A moving banner changes ten rows
// of two hundred; sending the whole window for it cost most of a core's
// percent.
void Window::present_surface() {
    SDL_Surface *ws = SDL_GetWindowSurface(win);
    if (!ws || ws->format->BytesPerPixel != 4) return;
    uint8_t rgb[768];
    dac_to_rgb(dac, mask, rgb);
    uint32_t colour[256];
    for (int i = 0; i < 256; i++)
        colour[i] = SDL_MapRGB(ws->format, rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]);
    // The 320 x 200 frame shown at 4:3, letterboxed, as the renderer's
    // logical size of 320 x 240 would.
    int w = ws->w, h = ws->h;
    int sw = std::min(w, h * 4 / 3), sh = sw * 3 / 4;
    int left = (w - sw) / 2, top = (h - sh) / 2;
    if (first_changed == 0 && last_changed == 199)
        SDL_FillRect(ws, nullptr, SDL_MapRGB(ws->format, 0, 0, 0));
    int y0 = top + first_changed * sh / 200, y1 = top + (last_changed + 1) * sh / 200;
    SDL_LockSurface(ws);
    for (int y = y0; y < y1; y++) {
        const uint8_t *src = frame + std::min(199, (y - top) * 200 / sh) * 320;
        uint32_t *row =
            reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(ws->pixels) + y * ws->pitch);
        for (int x = 0; x < sw; x++) row[left + x] = colour[src[x * 320 / sw]];
    }
    SDL_UnlockSurface(ws);
    SDL_Rect r = {0, y0, w, y1 - y0};
    if (first_changed == 0 && last_changed == 199) r = {0, 0, w, h};
    SDL_UpdateWindowSurfaceRects(win, &r, 1);
}

void Window::present() {
    if (direct) return present_surface();
    uint8_t rgb[768];
    dac_to_rgb(dac, mask, rgb);
    uint32_t colour[256];
    for (int i = 0; i < 256; i++)
        colour[i] = 0xFF000000u | rgb[i * 3] << 16 | rgb[i * 3 + 1] << 8 | rgb[i * 3 + 2];
    void *pixels;
    int pitch;
    if (SDL_LockTexture(tex, nullptr, &pixels, &pitch) != 0) return;
    for (int y = 0; y < 200; y++) {
        uint32_t *row = reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(pixels) + y * pitch);
        for (int x = 0; x < 320; x++) row[x] = colour[frame[y * 320 + x]];
    }
    SDL_UnlockTexture(tex);
    SDL_SetRenderDrawColor(ren, 0, 0, 0, 255);
    SDL_RenderClear(ren);
    SDL_RenderCopy(ren, tex, nullptr, nullptr);
    SDL_RenderPresent(ren);
}

bool Window::refresh() {
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        switch (ev.type) {
        case SDL_KEYDOWN:
            key_down(ev.key);
            break;
        case SDL_KEYUP:
            key_up(ev.key);
            break;
        case SDL_TEXTINPUT:
            text(ev.text.text);
            break;
        case SDL_QUIT: // closing the window ends the demonstration like ESC
            close_wanted = true;
            break;
        case SDL_WINDOWEVENT:
            dirty = true;
            if (direct && ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                SDL_GetWindowSurface(win); // the old surface is gone with the old size
            break;
        }
    }
    flush_pending();
    // A window closed at once waits for a system that listens to the keyboard.
    if (close_wanted && pc_keyboard_hooked()) {
        pc_key_event(27, 0x01, true);
        pc_key_event(27, 0x01, false);
        close_wanted = false;
    }
    if (changed()) present();
    return true;
}

} // namespace

Screen *make_window() {
    return new Window;
}
