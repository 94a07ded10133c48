// Where the window puts the scene and the panel: the scene at 4:3, the panel
// beside it at the height of the scene and the font's proportions, both as
// large as the window allows, together centred. Pure.
#pragma once

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

struct WindowLayout {
    Rect scene, panel; // panel.w is 0 when it is not shown
};

WindowLayout window_layout(int width, int height, bool panel);

// The width at which a window `height` pixels high shows the scene (and the
// panel) with no bars beside them: what F9 resizes the window to.
int window_fit_width(int height, bool panel);

// The window's size when it opens: the scene's 960 x 720 alone, or with the
// panel a height that fits both beside each other on a screen `screen_w`
// pixels wide (0: unknown).
void window_open_size(bool panel, int screen_w, int *width, int *height);
