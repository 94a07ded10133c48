// Mode 13h in an SDL2 window: the frame scaled to 4:3, the DAC's colours,
// drawn again only where the snapshot shows a change; keys through the key
// table, the host's keys (F12 a capture, F5 a pause...) to the virtual PC,
// closing the window as ESC.
#include "window.h"

#include "../hostact.h"
#include "../panel_view.h"
#include "../screen.h"
#include "capture.h"
#include "choose.h"
#include "keymap.h"
#include "layout.h"
#include "machine.h"
#include "messages.h"
#include "panel_pixels.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

void (*window_mid_present)() = nullptr;

namespace {

constexpr int LAST_ROW = FRAME_H - 1;

class Window : public Screen {
  public:
    bool open() override;
    void close() override;
    void refresh(const VideoSnapshot &video) override;

  private:
    bool open_renderer();
    void start_keys();
    void key_down(const SDL_KeyboardEvent &k, const VideoSnapshot &video);
    void key_up(const SDL_KeyboardEvent &k);
    void text(const char *utf8);
    void flush_pending();
    void send(SDL_Scancode sc, BiosKey key);
    void show(const VideoSnapshot &video);
    void fit(bool panel);
    void colours(uint32_t out[256], const SDL_PixelFormat *format) const;
    void present_surface();
    void present_texture();
    void panel_colours(uint32_t out[16], const SDL_PixelFormat *format) const;
    RowSpan draw_panel(uint8_t *pixels, int pitch, const Rect &r, const SDL_PixelFormat *format,
                       bool all);
    bool panel_texture(const Rect &r);

    SDL_Window *win = nullptr;
    SDL_Renderer *ren = nullptr;
    SDL_Texture *tex = nullptr;
    bool direct = false; // drawing straight into the window's own surface
    bool dirty = true;
    int first_changed = 0, last_changed = LAST_ROW; // frame rows to show again
    VideoSnapshot shown;                            // what the window shows now
    uint8_t pressed[SDL_NUM_SCANCODES];             // the character each held key went out with
    SDL_Scancode pending = SDL_SCANCODE_UNKNOWN;
    BiosKey pending_key{};
    bool close_wanted = false;
    // The panel beside the scene, drawn with the font, where it loaded.
    Font font;
    bool have_font = false, panel_on = false, panel_changed = false;
    PanelView panel;
    SDL_Texture *ptex = nullptr; // the renderer's copy of the panel
    std::vector<uint32_t> panel_px;
    int ptex_w = 0, ptex_h = 0;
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
    std::string why;
    have_font = font_load(FONT_PATH, font, why);
    // With no display answering, SDL settles quietly on a driver that shows
    // nothing: the picture then goes to the terminal instead.
    if (!window_driver_shows(SDL_GetCurrentVideoDriver(), getenv("SDL_VIDEODRIVER"))) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    // Hidden until it is final: a GL renderer makes SDL create the window
    // again, and a window shown and gone at once is none to look at or close.
    // Wider with the panel, which comes up with the window where it may.
    SDL_DisplayMode desktop;
    int width, height;
    window_open_size(have_font && panel_shown(),
                     SDL_GetDesktopDisplayMode(0, &desktop) == 0 ? desktop.w : 0, &width, &height);
    win = SDL_CreateWindow("TOVRA", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                           SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (win) ren = SDL_CreateRenderer(win, -1, 0);
    direct = false;
    if (ren && renders_in_software_gl(ren)) {
        SDL_DestroyRenderer(ren);
        ren = nullptr;
        // Else SDL would give the window's own surface a GL texture again.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        direct = SDL_GetWindowSurface(win) != nullptr;
    }
    if (!direct && !open_renderer()) {
        close();
        return false;
    }
    start_keys();
    return true;
}

bool Window::open_renderer() {
    if (ren)
        tex = SDL_CreateTexture(ren, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, FRAME_W,
                                FRAME_H);
    return tex != nullptr;
}

void Window::start_keys() {
    memset(pressed, 0, sizeof pressed);
    pending = SDL_SCANCODE_UNKNOWN;
    dirty = true;
    SDL_ShowWindow(win);
    SDL_StartTextInput();
}

void Window::close() {
    if (ptex) SDL_DestroyTexture(ptex);
    ptex = nullptr, ptex_w = ptex_h = 0;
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

// A held host key does its work once, but for a step, which repeats like a
// key of the PC.
void Window::key_down(const SDL_KeyboardEvent &k, const VideoSnapshot &video) {
    flush_pending();
    SDL_Scancode sc = k.keysym.scancode;
    HostAction action = host_action_of(sc);
    if (action != HostAction::NONE) {
        std::string line;
        if (!k.repeat || action == HostAction::STEP) host_act(action, video, line);
        if (!line.empty()) fprintf(stderr, "%s\n", line.c_str()); // the terminal is not drawn on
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
    if (host_action_of(sc) != HostAction::NONE || !key_translate(sc, k.keysym.mod, key)) return;
    pc_key_event(pressed[sc], key.scan, false);
}

void Window::text(const char *utf8) {
    if (pending == SDL_SCANCODE_UNKNOWN) return;
    pending_key.ch = key_typed(utf8, pending_key.ch);
    flush_pending();
}

// Only the rows that differ from what is shown are drawn again, unless
// everything must be; the snapshot is then what the window shows.
// The panel's cells that changed are drawn with them; F9 lays the window
// out again.
void Window::show(const VideoSnapshot &video) {
    bool want_panel = have_font && panel_shown();
    if (want_panel != panel_on) {
        dirty = true;
        fit(want_panel);
    }
    panel_on = want_panel;
    if (dirty) panel.forget();
    panel_changed = panel_on && panel.update(video.records);
    bool all = dirty || !same_palette(video, shown);
    first_changed = 0, last_changed = LAST_ROW;
    if (!all && !frame_rows_differ(video.frame, shown.frame, &first_changed, &last_changed)) {
        if (!panel_changed) return;
        first_changed = 1, last_changed = 0; // no row of the scene
    }
    if (window_mid_present) window_mid_present();
    memcpy(shown.frame, video.frame, FRAME_BYTES);
    memcpy(shown.dac, video.dac, DAC_BYTES);
    shown.mask = video.mask;
    dirty = false;
    if (direct)
        present_surface();
    else
        present_texture();
}

// The window takes the width its height needs, with the panel or without,
// so that F9 leaves no bars. A maximised or full-screen window has its size
// from the window manager, which would refuse: it keeps it, and its title
// says why the bars are there.
void Window::fit(bool panel) {
    if (SDL_GetWindowFlags(win) &
        (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) {
        SDL_SetWindowTitle(win, ("TOVRA — " + msg(Msg::WINDOW_KEEPS_SIZE)).c_str());
        return;
    }
    int w, h;
    SDL_GetWindowSize(win, &w, &h);
    SDL_SetWindowSize(win, window_fit_width(h, panel), h);
    SDL_SetWindowTitle(win, "TOVRA");
}

void Window::panel_colours(uint32_t out[16], const SDL_PixelFormat *format) const {
    for (int i = 0; i < 16; i++) {
        const uint8_t *c = TEXT_RGB + i * 3;
        out[i] = format ? SDL_MapRGB(format, c[0], c[1], c[2])
                        : 0xFF000000u | c[0] << 16 | c[1] << 8 | c[2];
    }
}

// Into r of a 32-bit picture; `all` when it shows nothing of the panel yet.
RowSpan Window::draw_panel(uint8_t *pixels, int pitch, const Rect &r, const SDL_PixelFormat *format,
                           bool all) {
    if (!panel_on || r.w <= 0 || r.h <= 0 || !(panel_changed || all)) return {};
    uint32_t colour[16];
    panel_colours(colour, format);
    RowSpan span = panel_draw32(panel.now(), all ? nullptr : panel.drawn(), font, colour,
                                pixels + r.y * pitch + r.x * 4, pitch, r.w, r.h);
    panel.mark_drawn();
    return span;
}

void Window::colours(uint32_t out[256], const SDL_PixelFormat *format) const {
    uint8_t rgb[DAC_BYTES];
    dac_to_rgb(shown.dac, shown.mask, rgb);
    for (int i = 0; i < 256; i++)
        out[i] = format ? SDL_MapRGB(format, rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2])
                        : 0xFF000000u | rgb[i * 3] << 16 | rgb[i * 3 + 1] << 8 | rgb[i * 3 + 2];
}

// A software display: scaled here into the window's surface, and only the
// changed rows sent to the display server. A moving banner changes ten rows
// of two hundred; sending the whole window for it cost most of a core's
// percent.
void Window::present_surface() {
    SDL_Surface *ws = SDL_GetWindowSurface(win);
    if (!ws || ws->format->BytesPerPixel != 4) return;
    uint32_t colour[256];
    colours(colour, ws->format);
    // The frame shown at 4:3, letterboxed, the panel beside it.
    int w = ws->w, h = ws->h;
    WindowLayout l = window_layout(w, h, panel_on);
    int sw = l.scene.w, sh = l.scene.h, left = l.scene.x, top = l.scene.y;
    bool whole = first_changed == 0 && last_changed == LAST_ROW;
    if (whole) SDL_FillRect(ws, nullptr, SDL_MapRGB(ws->format, 0, 0, 0));
    int y0 = top + first_changed * sh / FRAME_H, y1 = top + (last_changed + 1) * sh / FRAME_H;
    SDL_LockSurface(ws);
    auto *pixels = static_cast<uint8_t *>(ws->pixels);
    for (int y = y0; y < y1; y++) {
        const uint8_t *src = shown.frame + std::min(LAST_ROW, (y - top) * FRAME_H / sh) * FRAME_W;
        uint32_t *row = reinterpret_cast<uint32_t *>(pixels + y * ws->pitch);
        for (int x = 0; x < sw; x++) row[left + x] = colour[src[x * FRAME_W / sw]];
    }
    RowSpan p = draw_panel(pixels, ws->pitch, l.panel, ws->format, whole);
    SDL_UnlockSurface(ws);
    SDL_Rect rects[2];
    int n = 0;
    if (whole)
        rects[n++] = {0, 0, w, h};
    else {
        if (y1 > y0) rects[n++] = {left, y0, sw, y1 - y0};
        if (p.end > p.first)
            rects[n++] = {l.panel.x, l.panel.y + p.first, l.panel.w, p.end - p.first};
    }
    if (n > 0) SDL_UpdateWindowSurfaceRects(win, rects, n);
}

// Kept whole in panel_px, whose changed cells are drawn there and sent.
bool Window::panel_texture(const Rect &r) {
    if (!panel_on || r.w <= 0 || r.h <= 0) return false;
    bool all = r.w != ptex_w || r.h != ptex_h;
    if (all) {
        if (ptex) SDL_DestroyTexture(ptex);
        ptex =
            SDL_CreateTexture(ren, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, r.w, r.h);
        ptex_w = ptex ? r.w : 0, ptex_h = ptex ? r.h : 0;
        panel_px.assign(size_t(r.w) * size_t(r.h), 0xFF000000u);
        if (!ptex) return false;
    }
    Rect at = {0, 0, r.w, r.h};
    draw_panel(reinterpret_cast<uint8_t *>(panel_px.data()), r.w * 4, at, nullptr, all);
    SDL_UpdateTexture(ptex, nullptr, panel_px.data(), r.w * 4);
    return true;
}

void Window::present_texture() {
    uint32_t colour[256];
    colours(colour, nullptr);
    void *pixels;
    int pitch;
    if (SDL_LockTexture(tex, nullptr, &pixels, &pitch) != 0) return;
    for (int y = 0; y < FRAME_H; y++) {
        uint32_t *row = reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(pixels) + y * pitch);
        for (int x = 0; x < FRAME_W; x++) row[x] = colour[shown.frame[y * FRAME_W + x]];
    }
    SDL_UnlockTexture(tex);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(ren, &w, &h);
    WindowLayout l = window_layout(w, h, panel_on);
    SDL_SetRenderDrawColor(ren, 0, 0, 0, 255);
    SDL_RenderClear(ren);
    SDL_Rect scene = {l.scene.x, l.scene.y, l.scene.w, l.scene.h};
    SDL_RenderCopy(ren, tex, nullptr, &scene);
    if (panel_texture(l.panel)) {
        SDL_Rect at = {l.panel.x, l.panel.y, l.panel.w, l.panel.h};
        SDL_RenderCopy(ren, ptex, nullptr, &at);
    }
    SDL_RenderPresent(ren);
}

void Window::refresh(const VideoSnapshot &video) {
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        switch (ev.type) {
        case SDL_KEYDOWN:
            key_down(ev.key, video);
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
        pc_key_event(ESC_KEY.ch, ESC_KEY.scan, true);
        pc_key_event(ESC_KEY.ch, ESC_KEY.scan, false);
        close_wanted = false;
    }
    show(video);
}

} // namespace

Screen *tovra_make_window() { return new Window; }
