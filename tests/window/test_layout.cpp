// Where the window puts the scene and the panel, at every shape of window.
#include "layout.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowLayout, SceneAtFourThirdsPanelBesideAtItsHeight) {
    for (int w = 200; w <= 2400; w += 37)
        for (int h = 150; h <= 1400; h += 41)
            for (bool panel : {false, true}) {
                WindowLayout l = window_layout(w, h, panel);
                SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
                // 4:3 to the pixel, and as large as the window lets it be.
                EXPECT_LE(std::abs(l.scene.w * 3 - l.scene.h * 4), 3);
                EXPECT_TRUE(l.scene.h == h || l.scene.w + l.panel.w >= w - 3); // rounding
                EXPECT_GE(l.scene.x, 0);
                EXPECT_GE(l.scene.y, 0);
                EXPECT_LE(l.scene.y + l.scene.h, h);
                if (!panel) {
                    EXPECT_EQ(l.panel.w, 0);
                    EXPECT_LE(l.scene.x + l.scene.w, w);
                    continue;
                }
                // The font's 288 x 400, beside the scene, as tall, inside the window.
                EXPECT_EQ(l.panel.x, l.scene.x + l.scene.w);
                EXPECT_EQ(l.panel.y, l.scene.y);
                EXPECT_EQ(l.panel.h, l.scene.h);
                EXPECT_LE(std::abs(l.panel.w * 400 - l.panel.h * 288), 400);
                EXPECT_LE(l.panel.x + l.panel.w, w);
                // Together centred.
                EXPECT_LE(std::abs(l.scene.x - (w - l.panel.x - l.panel.w)), 1);
            }
}

TEST(WindowLayout, OpensWiderWithThePanel) {
    int w, h;
    window_open_size(false, 0, &w, &h);
    EXPECT_EQ(w, 960);
    EXPECT_EQ(h, 720);
    struct Case {
        int screen_w, w, h;
    } cases[] = {{0, 1232, 600}, {1366, 1228, 598}, {1920, 1479, 720}, {640, 822, 400}};
    for (const Case &c : cases) {
        window_open_size(true, c.screen_w, &w, &h);
        EXPECT_EQ(w, c.w) << c.screen_w;
        EXPECT_EQ(h, c.h) << c.screen_w;
        WindowLayout l = window_layout(w, h, true);
        EXPECT_EQ(l.scene.h, h) << "the panel opened beside the scene, with nothing to spare";
        EXPECT_GE(l.scene.w + l.panel.w, w - 3);
    }
}

// F9's width: at every height, with the panel and without, the layout at
// that width fills it, with no bar beside the scene or the panel.
TEST(WindowLayout, FitWidthLeavesNoBars) {
    for (int h : {350, 400, 599, 720, 1080, 2160})
        for (bool panel : {false, true}) {
            SCOPED_TRACE(std::to_string(h) + (panel ? " with the panel" : " alone"));
            int w = window_fit_width(h, panel);
            WindowLayout l = window_layout(w, h, panel);
            EXPECT_EQ(l.scene.h, h);
            EXPECT_LE(l.scene.x, 1);
            EXPECT_GE(l.scene.w + l.panel.w, w - 1);
            EXPECT_LT(window_layout(w - 2, h, panel).scene.h, h) << "wider than it needs";
        }
}

} // namespace
