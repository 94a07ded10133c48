// The picture display in symbols, at 80 x 25: in every scene the protocol
// can show, and in every other, each philosopher's state can be read from
// the cells alone, by his mark's colour, and each seat's number by the shape
// its figure's cells show.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "machine.h"
#include "read_numbers.h"
#include "read_states.h"
#include "termpic.h"

namespace {

// The pictures are loaded into the virtual PC's memory once for the process.
const Scenes &all_scenes() {
    pc_timer_manual(true); // this process only composes scenes; it needs no ticks
    static Scenes s(PICTURES);
    return s;
}

// A scene as an 80 x 25 terminal shows it in symbols.
TermModel in_symbols(const Scenes &scenes, int code, ColourDepth depth, const PictureLayout &l) {
    std::unique_ptr<VideoSnapshot> v(new VideoSnapshot);
    memcpy(v->frame, scenes.scene(code).data(), FRAME_BYTES);
    memcpy(v->dac, scenes.dac, DAC_BYTES);
    TermModel m(80, 25, 8, 16);
    m.feed(make_term_picture(PictureKind::SYMBOLS, depth, l)->draw(*v, true));
    return m;
}

TEST(SymbolsScenes, EveryStateReadFromTheCells) {
    const Scenes &scenes = all_scenes();
    for (ColourDepth depth : {ColourDepth::DIRECT, ColourDepth::INDEXED_240}) {
        SCOPED_TRACE(depth == ColourDepth::DIRECT ? "24-bit" : "240 colours");
        // 80 x 24 cells above the note, taken as twice as high as wide.
        PictureLayout l = picture_layout(PictureKind::SYMBOLS, 80, 24, {});
        ASSERT_EQ(l.cols, 64);
        int wrong = 0;
        for (int code = 0; code < SCENES; code++) {
            TermModel m = in_symbols(scenes, code, depth, l);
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

// Each card's number from the pixels, and the philosopher whose marks lie
// nearest it: the same five in every scene, each philosopher n - 1 nearest
// number n, and each number read again from the cells of the picture in
// symbols.
TEST(SymbolsScenes, EverySeatNumberReadFromThePixelsAndTheCells) {
    const Scenes &scenes = all_scenes();
    auto nearest = [&](const Box &card) {
        int best = -1;
        double least = 1e9;
        for (int phil = 0; phil < 5; phil++)
            for (const Box &m : scenes.marks[phil]) {
                double dx = (m.x0 + m.x1 - card.x0 - card.x1) / 2.0,
                       dy = (m.y0 + m.y1 - card.y0 - card.y1) / 2.0;
                if (dx * dx + dy * dy < least) least = dx * dx + dy * dy, best = phil;
            }
        return best;
    };
    std::vector<SeatNumber> first = seat_numbers(scenes.scene(0).data(), scenes.dac);
    ASSERT_EQ(first.size(), 5u);
    for (const SeatNumber &s : first) {
        EXPECT_GE(s.number, 1) << "a card at " << s.card.x0 << "," << s.card.y0
                               << " shows no digit";
        EXPECT_EQ(nearest(s.card), s.number - 1)
            << "number " << s.number << " lies nearest philosopher " << nearest(s.card)
            << "'s marks";
    }
    PictureLayout l = picture_layout(PictureKind::SYMBOLS, 80, 24, {});
    for (ColourDepth depth : {ColourDepth::DIRECT, ColourDepth::INDEXED_240}) {
        SCOPED_TRACE(depth == ColourDepth::DIRECT ? "24-bit" : "240 colours");
        int wrong = 0;
        for (int code = 0; code < SCENES; code++) {
            std::vector<SeatNumber> seen = seat_numbers(scenes.scene(code).data(), scenes.dac);
            bool same = seen.size() == first.size();
            for (size_t i = 0; same && i < seen.size(); i++)
                same = seen[i].number == first[i].number && seen[i].card.x0 == first[i].card.x0 &&
                       seen[i].card.y1 == first[i].card.y1 && seen[i].card.x1 == first[i].card.x1;
            if (!same && wrong++ < 10)
                ADD_FAILURE() << "scene " << code << ": a card is covered or moved";
            TermModel m = in_symbols(scenes, code, depth, l);
            ASSERT_EQ(m.error(), "");
            for (const SeatNumber &s : first) {
                int got = read_number_in_cells(
                    s.card, l.cols, l.rows, [&](int c, int r) { return glyph_cell(m.cell(c, r)); });
                if (got != s.number && wrong++ < 10)
                    ADD_FAILURE() << "scene " << code << ": number " << s.number
                                  << " read in the cells as " << got;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

} // namespace
