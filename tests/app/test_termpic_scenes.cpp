// The picture display in symbols, at 80 x 25: in every scene the protocol
// can show, and in every other, each philosopher's state can be read from
// the cells alone, by his mark's colour.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "machine.h"
#include "read_states.h"
#include "termpic.h"

namespace {

TEST(SymbolsScenes, EveryStateReadFromTheCells) {
    pc_timer_manual(true); // this process only composes scenes; it needs no ticks
    Scenes scenes(PICTURES);
    for (ColourDepth depth : {ColourDepth::DIRECT, ColourDepth::INDEXED_240}) {
        SCOPED_TRACE(depth == ColourDepth::DIRECT ? "24-bit" : "240 colours");
        // 80 x 24 cells above the note, taken as twice as high as wide.
        PictureLayout l = picture_layout(PictureKind::SYMBOLS, 80, 24, {});
        ASSERT_EQ(l.cols, 64);
        int wrong = 0;
        for (int code = 0; code < SCENES; code++) {
            std::unique_ptr<VideoSnapshot> v(new VideoSnapshot);
            memcpy(v->frame, scenes.scene(code).data(), FRAME_BYTES);
            memcpy(v->dac, scenes.dac, DAC_BYTES);
            TermModel m(80, 25, 8, 16);
            m.feed(make_term_picture(PictureKind::SYMBOLS, depth, l)->draw(*v, true));
            ASSERT_EQ(m.error(), "");
            for (int phil = 0; phil < 5; phil++) {
                int got = read_state(scenes, phil, l.cols, l.rows,
                                     [&](int c, int r) { return shown(m.cell(c, r)); });
                if (got != state_of(code, phil) && wrong++ < 10)
                    ADD_FAILURE() << "scene " << code << ": philosopher " << phil << " is "
                                  << state_of(code, phil) << ", read as " << got;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

} // namespace
