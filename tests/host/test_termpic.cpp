// The picture in a terminal, without a terminal: settings, what chafa's
// database detects, the layout, and each kind of picture fed to a model
// terminal, where drawing only what changed must leave exactly what a full
// drawing leaves.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scale.h"
#include "term_model.h"
#include "termpic.h"
#include "tty.h"

namespace {

using K = PictureKind;
using D = ColourDepth;

TEST(PictureSetting, ValuesAndUnknown) {
    struct {
        const char *value;
        PictureSetting setting;
        bool unknown;
    } cases[] = {
        {nullptr, PictureSetting::AUTO, false},  {"", PictureSetting::AUTO, false},
        {"auto", PictureSetting::AUTO, false},   {"sixel", PictureSetting::SIXEL, false},
        {"kitty", PictureSetting::KITTY, false}, {"symbols", PictureSetting::SYMBOLS, false},
        {"Sixel", PictureSetting::AUTO, true},   {"blocks", PictureSetting::AUTO, true}};
    for (auto &c : cases) {
        bool unknown = !c.unknown;
        EXPECT_EQ(picture_setting(c.value, &unknown), c.setting) << (c.value ? c.value : "null");
        EXPECT_EQ(unknown, c.unknown) << (c.value ? c.value : "null");
    }
}

TEST(PictureKind, PixelsOnlyWhereDetectedOrAskedFor) {
    const TermCaps none{}, sixel{true, false, D::DIRECT}, kitty{false, true, D::DIRECT},
        both{true, true, D::DIRECT};
    struct {
        PictureSetting s;
        TermCaps caps;
        K want;
    } cases[] = {
        {PictureSetting::AUTO, none, K::SYMBOLS},    {PictureSetting::AUTO, sixel, K::SIXEL},
        {PictureSetting::AUTO, kitty, K::KITTY},     {PictureSetting::AUTO, both, K::KITTY},
        {PictureSetting::SIXEL, none, K::SIXEL},     {PictureSetting::KITTY, sixel, K::KITTY},
        {PictureSetting::SYMBOLS, both, K::SYMBOLS},
    };
    for (auto &c : cases)
        EXPECT_EQ(picture_kind(c.s, c.caps), c.want)
            << int(c.s) << " sixel " << c.caps.sixel << " kitty " << c.caps.kitty;
}

TEST(TermCaps, FromTheEnvironmentAsChafaReadsIt) {
    struct {
        std::vector<const char *> env;
        bool sixel, kitty;
        D depth;
    } cases[] = {
        {{"TERM=xterm-kitty"}, false, true, D::DIRECT},
        {{"TERM=mlterm"}, true, false, D::INDEXED_240},
        // Neither tmux nor a plain xterm says it takes pictures.
        {{"TERM=tmux-256color", "TERM_PROGRAM=tmux"}, false, false, D::INDEXED_240},
        {{"TERM=tmux-256color", "COLORTERM=truecolor"}, false, false, D::DIRECT},
        {{"TERM=xterm-256color"}, false, false, D::DIRECT},
        {{"TERM=screen"}, false, false, D::INDEXED_240},
        {{"TERM=linux"}, false, false, D::INDEXED_16},
        {{}, false, false, D::INDEXED_240},
    };
    for (auto &c : cases) {
        std::vector<char *> envp;
        for (const char *e : c.env) envp.push_back(const_cast<char *>(e));
        envp.push_back(nullptr);
        TermCaps caps = term_caps(envp.data());
        std::string name = c.env.empty() ? "(empty)" : c.env[0];
        EXPECT_EQ(caps.sixel, c.sixel) << name;
        EXPECT_EQ(caps.kitty, c.kitty) << name;
        EXPECT_EQ(caps.depth, c.depth) << name;
    }
}

TEST(PictureLayout, FourToThreeInsideTheCells) {
    struct {
        K kind;
        int cols, rows;
        CellPixels cell;
        int want_cols, want_rows;
    } cases[] = {
        {K::SYMBOLS, 80, 24, {}, 64, 24},      // limited by height, cells taken as 1:2
        {K::SYMBOLS, 100, 29, {}, 77, 29},     //
        {K::SYMBOLS, 40, 100, {}, 40, 15},     // limited by width
        {K::SYMBOLS, 80, 24, {7, 15}, 69, 24}, // the cells' real shape
        {K::SYMBOLS, 1, 1, {}, 1, 1},          // never empty
        {K::SIXEL, 80, 24, {7, 15}, 68, 24},   // 472 x 354 pixels
        {K::SIXEL, 80, 24, {}, 64, 24},        // 10 x 20 when not reported: 632 x 474
        {K::KITTY, 200, 10, {10, 20}, 26, 10}, // limited by height
    };
    for (auto &c : cases) {
        SCOPED_TRACE(std::to_string(int(c.kind)) + " " + std::to_string(c.cols) + "x" +
                     std::to_string(c.rows));
        PictureLayout l = picture_layout(c.kind, c.cols, c.rows, c.cell);
        EXPECT_EQ(l.cols, c.want_cols);
        EXPECT_EQ(l.rows, c.want_rows);
        EXPECT_LE(l.cols, std::max(c.cols, 1));
        EXPECT_LE(l.rows, c.rows);
        if (c.kind == K::SYMBOLS) {
            EXPECT_EQ(l.width, l.cols * 8);
            EXPECT_EQ(l.height, l.rows * 8);
            continue;
        }
        EXPECT_EQ(l.height % 6, 0);
        EXPECT_EQ(l.width * 3, l.height * 4);
        EXPECT_LE(l.width, c.cols * l.cell_w);
        EXPECT_LE(l.height + 5, c.rows * l.cell_h) << "a padded last band stays in its cells";
        EXPECT_EQ(l.cols, (l.width + l.cell_w - 1) / l.cell_w);
        EXPECT_EQ(l.rows, (l.height + l.cell_h - 1) / l.cell_h);
    }
}

// A frame with something of everything a scene has: regions of many
// colours, thin lines, a banner along the bottom rows.
struct Frame {
    std::unique_ptr<VideoSnapshot> v{new VideoSnapshot};
    Frame() {
        for (int i = 0; i < 256; i++) {
            v->dac[i * 3] = uint8_t(i * 7 % 64);
            v->dac[i * 3 + 1] = uint8_t(i * 13 % 64);
            v->dac[i * 3 + 2] = uint8_t(i * 29 % 64);
        }
        v->mode = 0x13;
        for (int y = 0; y < 200; y++)
            for (int x = 0; x < 320; x++) at(x, y) = uint8_t((x / 40 + y / 25 * 8) % 64 + 1);
        for (int x = 0; x < 320; x++) at(x, 100) = 200; // a line one pixel high
        banner(0);
    }
    uint8_t &at(int x, int y) { return v->frame[y * 320 + x]; }
    void rect(int x0, int y0, int w, int h, uint8_t c) {
        for (int y = y0; y < y0 + h; y++)
            for (int x = x0; x < x0 + w; x++) at(x, y) = c;
    }
    // Text-like stripes that move one pixel left for each step, as the banner does.
    void banner(int step) {
        for (int y = 190; y < 200; y++)
            for (int x = 0; x < 320; x++) at(x, y) = ((x + step) / 3 + y) % 5 == 0 ? 250 : 0;
    }
};

// The RGB a test expects of frame pixel (x, y): the DAC's 6 bits widened.
Rgb expected(const VideoSnapshot &v, int x, int y) {
    const uint8_t *c = v.dac + (v.frame[y * 320 + x] & v.mask) * 3;
    auto w = [](int c6) { return (c6 << 2) | (c6 >> 4); };
    return {w(c[0]), w(c[1]), w(c[2])};
}

struct Kind {
    const char *name;
    K kind;
    D depth;
    CellPixels cell;
};
const Kind KINDS[] = {
    {"SymbolsDirect", K::SYMBOLS, D::DIRECT, {}}, {"Symbols240", K::SYMBOLS, D::INDEXED_240, {}},
    {"Symbols16", K::SYMBOLS, D::INDEXED_16, {}}, {"Sixel", K::SIXEL, D::DIRECT, {7, 15}},
    {"Kitty", K::KITTY, D::DIRECT, {7, 15}},
};
constexpr int COLS = 80, ROWS = 24;

// The model terminal a picture draws on, with its own cell size.
TermModel model_for(const Kind &k) {
    int cw = k.cell.w ? k.cell.w : 8, ch = k.cell.h ? k.cell.h : 16;
    return TermModel(COLS, ROWS, cw, ch);
}

// Everything the picture leaves on a model terminal, to compare two of them.
std::string screen_of(const TermModel &m, const Kind &k) {
    std::string out;
    for (int r = 0; r < ROWS; r++)
        for (int c = 0; c < COLS; c++) {
            // A blank shows no foreground, a full block no background.
            const ModelCell &cell = m.cell(c, r);
            auto rgb = [](Rgb v) {
                return std::to_string(v.r) + "," + std::to_string(v.g) + "," + std::to_string(v.b);
            };
            out += std::to_string(cell.glyph) + ":" + (cell.glyph == U' ' ? "" : rgb(cell.fg)) +
                   "/" + (cell.glyph == U'\u2588' ? "" : rgb(cell.bg)) + " ";
        }
    int cw = k.cell.w ? k.cell.w : 8, ch = k.cell.h ? k.cell.h : 16;
    for (int y = 0; y < ROWS * ch; y++)
        for (int x = 0; x < COLS * cw; x++) out += std::to_string(m.pixel(x, y)) + ",";
    for (auto &[id, img] : m.kitty())
        out += std::to_string(id) + "@" + std::to_string(img.row) + ":" +
               std::string(img.rgba.begin(), img.rgba.end());
    return out;
}

class EachKind : public ::testing::TestWithParam<Kind> {};

// Each step changes the frame as the system does; after each, the picture
// drawn step by step shows what a picture drawn afresh shows.
TEST_P(EachKind, DrawingWhatChangedLeavesWhatAFullDrawingLeaves) {
    const Kind &k = GetParam();
    PictureLayout l = picture_layout(k.kind, COLS, ROWS, k.cell);
    Frame f;
    auto picture = make_term_picture(k.kind, k.depth, l);
    TermModel step = model_for(k);
    step.feed(picture->draw(*f.v, true));
    struct {
        const char *name;
        std::function<void()> change;
    } steps[] = {
        {"nothing", [] {}},
        {"banner moves", [&] { f.banner(1); }},
        {"banner moves again", [&] { f.banner(2); }},
        {"a sprite changes", [&] { f.rect(150, 40, 60, 140, 77); }},
        {"a sprite and the banner", [&] { f.rect(0, 38, 120, 150, 33), f.banner(3); }},
        {"two corners", [&] { f.at(0, 0) = 9, f.at(319, 199) = 9; }},
        {"the one-pixel line", [&] { f.rect(0, 100, 320, 1, 201); }},
        {"a palette entry", [&] { f.v->dac[77 * 3] ^= 63; }},
        {"the pixel mask", [&] { f.v->mask = 0x3F; }},
    };
    for (auto &s : steps) {
        SCOPED_TRACE(s.name);
        s.change();
        std::string bytes = picture->draw(*f.v, false);
        step.feed(bytes);
        auto fresh = make_term_picture(k.kind, k.depth, l);
        TermModel full = model_for(k);
        full.feed(fresh->draw(*f.v, true));
        ASSERT_EQ(step.error(), "");
        ASSERT_EQ(full.error(), "");
        ASSERT_EQ(step.kitty_dropped + full.kitty_dropped, 0);
        EXPECT_TRUE(screen_of(step, k) == screen_of(full, k)) << "the terminal differs";
        if (!strcmp(s.name, "nothing")) {
            EXPECT_EQ(bytes, "") << "nothing changed, nothing sent";
        }
    }
}

// The banner moving is the change that comes at every tick: it sends the
// cell rows that show frame rows 190 to 199, and nothing above them.
TEST_P(EachKind, TheBannerMovingSendsOnlyItsRows) {
    const Kind &k = GetParam();
    PictureLayout l = picture_layout(k.kind, COLS, ROWS, k.cell);
    Frame f;
    auto picture = make_term_picture(k.kind, k.depth, l);
    TermModel m = model_for(k);
    m.feed(picture->draw(*f.v, true));
    m.clear_touched();
    auto before = m.kitty();
    f.banner(1);
    std::string bytes = picture->draw(*f.v, false);
    m.feed(bytes);
    int top_row = 190 * l.height / 200 / l.cell_h; // the cell row where frame row 190 lands
    EXPECT_FALSE(bytes.empty());
    for (auto &[col, row] : m.touched) EXPECT_GE(row, top_row - 1) << "cell " << col << "," << row;
    for (auto &[col, row] : m.images)
        EXPECT_GE(row, top_row - 1) << "image at " << col << "," << row;
    for (auto &[id, img] : m.kitty())
        if (img.row < top_row - 1) {
            EXPECT_EQ(img.rgba, before.at(id).rgba) << "row " << img.row;
        }
    if (k.kind == K::SIXEL) {
        EXPECT_EQ(m.images.size(), 1u);
    }
}

// What the picture leaves after its images are taken off (at a give-back and
// at every resize): no pixel, and only whole sequences, which a strict
// terminal takes without a fault.
TEST_P(EachKind, LeavingTakesTheImagesOff) {
    const Kind &k = GetParam();
    Frame f;
    auto picture = make_term_picture(k.kind, k.depth, picture_layout(k.kind, COLS, ROWS, k.cell));
    TermModel m = model_for(k);
    m.feed(picture->draw(*f.v, true));
    m.feed(picture->leave());
    EXPECT_TRUE(m.kitty().empty());
    EXPECT_EQ(m.pixel(0, 0), -1);
    EXPECT_EQ(m.error(), "");
}

// A give-back may cut a drawing short anywhere (it lets only the piece under
// way finish): it ends a string the cut left open, and only then, and what
// follows shows as text. Cut at points in the middle, and at each edge of
// the first string: inside its introducer, a little inside it, inside its
// terminator, just after it.
TEST_P(EachKind, LeavingAfterADrawingCutShortShowsWhatFollows) {
    const Kind &k = GetParam();
    Frame f;
    PictureLayout l = picture_layout(k.kind, COLS, ROWS, k.cell);
    std::string drawing = make_term_picture(k.kind, k.depth, l)->draw(*f.v, true);
    std::vector<size_t> cuts;
    for (double at : {0.05, 0.5, 0.95}) cuts.push_back(size_t(double(drawing.size()) * at));
    size_t first = std::min(drawing.find("\x1b_"), drawing.find("\x1bP"));
    if (first != std::string::npos) {
        size_t end = drawing.find("\x1b\\", first);
        ASSERT_NE(end, std::string::npos);
        for (size_t at : {first + 1, first + 16, end, end + 1, end + 2}) cuts.push_back(at);
    }
    for (size_t at : cuts) {
        SCOPED_TRACE(at);
        auto picture = make_term_picture(k.kind, k.depth, l);
        TermModel m = model_for(k);
        std::string cut = drawing.substr(0, at);
        m.feed(cut + tty_string_end(cut.data(), cut.size()) + picture->leave() + "\x1b[1;1HFIN");
        EXPECT_EQ(m.error(), "");
        EXPECT_EQ(m.cell(0, 0).glyph, U'F');
        EXPECT_EQ(m.cell(2, 0).glyph, U'N');
        EXPECT_TRUE(m.kitty().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, EachKind, ::testing::ValuesIn(KINDS),
                         [](const ::testing::TestParamInfo<Kind> &i) { return i.param.name; });

// Pixel pictures are the frame itself: each picture pixel the frame pixel at
// its centre, through the DAC, within the rounding of sixel's percentages.
TEST(PixelPictures, ShowTheFrameThroughThePalette) {
    for (const Kind &k : {KINDS[3], KINDS[4]}) {
        SCOPED_TRACE(k.name);
        PictureLayout l = picture_layout(k.kind, COLS, ROWS, k.cell);
        Frame f;
        f.v->mask = 0x7F;
        f.rect(10, 10, 50, 50, 0xC5); // shows as 45h under the mask
        auto picture = make_term_picture(k.kind, k.depth, l);
        TermModel m = model_for(k);
        m.feed(picture->draw(*f.v, true));
        ASSERT_EQ(m.error(), "");
        ASSERT_EQ(m.kitty_dropped, 0);
        int wrong = 0;
        for (int y = 0; y < l.height; y++)
            for (int x = 0; x < l.width; x++) {
                Rgb want = expected(*f.v, frame_col(x, l.width), frame_row(y, l.height));
                Rgb got;
                if (k.kind == K::SIXEL) {
                    int32_t p = m.pixel(x, y);
                    got = {p >> 16 & 255, p >> 8 & 255, p & 255};
                } else {
                    const KittyImage &img = m.kitty().at(0x54560001u + uint32_t(y / l.cell_h));
                    const uint8_t *p = &img.rgba[size_t((y % l.cell_h) * img.w + x) * 4];
                    got = {p[0], p[1], p[2]};
                }
                if (distance(got, want) > 3 && wrong++ < 3)
                    ADD_FAILURE() << "pixel " << x << "," << y;
            }
        EXPECT_EQ(wrong, 0);
        if (k.kind == K::SIXEL) {
            EXPECT_EQ(m.pixel(0, l.height), -1) << "nothing drawn below the picture";
            EXPECT_EQ(m.pixel(l.width, 0), -1) << "nothing drawn right of the picture";
        }
    }
}

// Kitty images are replaced by id, quietly, and never move the cursor: a
// reply would arrive among the keys. Where the cells' size is only assumed,
// each row is scaled to its cells.
TEST(KittyPicture, OneIdEachRowReplacedWhenSentAgain) {
    const Kind &k = KINDS[4];
    PictureLayout l = picture_layout(k.kind, COLS, ROWS, k.cell);
    Frame f;
    auto picture = make_term_picture(k.kind, k.depth, l);
    TermModel m = model_for(k);
    m.feed(picture->draw(*f.v, true));
    ASSERT_EQ(m.kitty().size(), size_t(l.rows));
    for (auto &[id, img] : m.kitty()) {
        EXPECT_EQ(id, 0x54560001u + uint32_t(img.row));
        EXPECT_NE(img.keys.find("q=2"), std::string::npos);
        EXPECT_NE(img.keys.find("C=1"), std::string::npos);
        EXPECT_EQ(img.h, l.cell_h) << "every row a whole cell high";
        EXPECT_EQ(img.w, l.width);
        EXPECT_EQ(img.cols, 0) << "the cells' size is known: pixel for pixel";
    }
    f.banner(5);
    m.feed(picture->draw(*f.v, false));
    EXPECT_EQ(m.kitty().size(), size_t(l.rows)) << "no row's image piled on another";
    PictureLayout assumed = picture_layout(k.kind, COLS, ROWS, {});
    TermModel m2 = model_for(k);
    m2.feed(make_term_picture(k.kind, k.depth, assumed)->draw(*f.v, true));
    ASSERT_FALSE(m2.kitty().empty());
    EXPECT_EQ(m2.kitty().begin()->second.cols, assumed.cols);
    EXPECT_EQ(m2.kitty().begin()->second.rows, 1);
}

// Symbols: a region of one colour shows that colour, in the colour forms the
// terminal takes and no other.
TEST(SymbolsPicture, ColoursInTheFormsTheTerminalTakes) {
    struct {
        D depth;
        const char *form;
        double near; // how far the nearest colour of that palette may lie
    } cases[] = {{D::DIRECT, "2", 3}, {D::INDEXED_240, "5", 40}, {D::INDEXED_16, "16", 110}};
    for (auto &c : cases) {
        SCOPED_TRACE(c.form);
        Frame f;
        f.rect(0, 0, 160, 200, 1);
        f.rect(160, 0, 160, 200, 2);
        f.v->dac[3] = 42, f.v->dac[4] = 0, f.v->dac[5] = 0; // red, as the eating label
        f.v->dac[6] = 0, f.v->dac[7] = 42, f.v->dac[8] = 0; // green, as hunger's
        PictureLayout l = picture_layout(K::SYMBOLS, COLS, ROWS, {});
        auto picture = make_term_picture(K::SYMBOLS, c.depth, l);
        TermModel m(COLS, ROWS, 8, 16);
        m.feed(picture->draw(*f.v, true));
        ASSERT_EQ(m.error(), "");
        EXPECT_EQ(m.colour_forms().size(), 1u);
        EXPECT_GT(m.colour_forms().count(c.form), 0u);
        for (int r : {0, l.rows / 2, l.rows - 1})
            for (auto [col, want] :
                 {std::pair<int, Rgb>{0, {170, 0, 0}}, {l.cols - 1, {0, 170, 0}}}) {
                const ModelCell &cell = m.cell(col, r);
                Rgb seen = cell.glyph == U' ' ? cell.bg : cell.fg;
                EXPECT_LE(distance(seen, want), c.near) << "cell " << col << "," << r;
            }
    }
}

// The frame sampled at each picture pixel's centre, and transparent past
// the picture.
TEST(FrameRgba, CentresThroughDacAndMaskTransparentPastTheEdges) {
    Frame f;
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++) f.at(x, y) = uint8_t((x >= 160) + 2 * (y >= 100));
    f.v->mask = 0x03;
    f.at(0, 0) = 0xFC; // 0 under the mask
    std::vector<uint8_t> px(4 * 3 * 4);
    frame_rgba(*f.v, 2, 2, {0, 0, 3, 3}, px.data()); // a 2 x 2 picture, one pixel past each edge
    auto rgb = [&](int x, int y) {
        const uint8_t *p = &px[size_t((y * 3 + x) * 4)];
        return Rgb{p[0], p[1], p[2]};
    };
    EXPECT_EQ(rgb(0, 0), expected(*f.v, 80, 50));
    EXPECT_EQ(rgb(1, 0), expected(*f.v, 240, 50));
    EXPECT_EQ(rgb(0, 1), expected(*f.v, 80, 150));
    EXPECT_EQ(rgb(1, 1), expected(*f.v, 240, 150));
    EXPECT_EQ(px[3], 255);
    EXPECT_EQ(px[(2) * 4 + 3], 0) << "past the right edge";
    EXPECT_EQ(px[(2 * 3) * 4 + 3], 0) << "past the bottom";
    frame_rgba(*f.v, 320, 200, {0, 0, 1, 1}, px.data());
    EXPECT_EQ(rgb(0, 0), (Rgb{0, 0, 0})) << "FCh under mask 03h is colour 0, black here";
}

} // namespace
