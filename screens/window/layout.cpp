#include "layout.h"

#include <algorithm>

#include "../capture/font.h"
#include "panel.h"

namespace {
constexpr int PANEL_PX_W = PANEL_COLS * FONT_W, PANEL_PX_H = PANEL_ROWS * FONT_H;
constexpr int SCENE_W = 960, SCENE_H = 720;
} // namespace

// At height h the scene is h * 4 / 3 wide and the panel h * 288 / 400.
WindowLayout window_layout(int width, int height, bool panel) {
    WindowLayout l;
    int pw_num = panel ? PANEL_PX_W : 0, pw_den = PANEL_PX_H;
    // The tallest h with h * 4 / 3 + h * pw_num / pw_den <= width.
    long long h = std::min<long long>(height, 3LL * pw_den * width / (4LL * pw_den + 3LL * pw_num));
    int sw = int(h * 4 / 3), pw = int(h * pw_num / pw_den);
    int left = (width - sw - pw) / 2, top = (height - int(h)) / 2;
    l.scene = {left, top, sw, int(h)};
    if (panel) l.panel = {left + sw, top, pw, int(h)};
    return l;
}

// Rounded up, so that the layout of this width is as tall as the window.
int window_fit_width(int height, bool panel) {
    long long num = 4LL * PANEL_PX_H + (panel ? 3LL * PANEL_PX_W : 0), den = 3LL * PANEL_PX_H;
    return int((height * num + den - 1) / den);
}

void window_open_size(bool panel, int screen_w, int *width, int *height) {
    *width = SCENE_W, *height = SCENE_H;
    if (!panel) return;
    // 1:1 with the font at the least, larger where the screen allows.
    int h = PANEL_PX_H * 3 / 2;
    if (screen_w > 0) {
        long long fit =
            9LL * screen_w / 10 * 3 * PANEL_PX_H / (4LL * PANEL_PX_H + 3LL * PANEL_PX_W);
        h = int(std::clamp<long long>(fit, PANEL_PX_H, SCENE_H));
    }
    *height = h;
    *width = window_fit_width(h, true);
}
