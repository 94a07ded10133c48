// Hostile pictures: any bytes through the loader, then the decoded picture
// through the three blitters at placements the fuzzer picks. Every result is
// checked against a plain model; AddressSanitizer catches any read outside
// the input or the pixel block and any write outside the frames, which are
// allocations of exactly their size.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pcx.h"

namespace {

const int W = 320, H = 200, FRAME = W * H;
const size_t PLACEMENT = 12; // six signed 16-bit values before the file
// The model decodes no further than this; the block beyond it is left to
// AddressSanitizer alone, so that huge claims stay fast.
const uint32_t MODEL_BYTES = 1 << 20;
// Freeing a block makes AddressSanitizer poison an eighth of its size: a 4 GiB
// claim costs a tenth of a second. Blocks above this limit come back null
// (the loader's code 7) unless ASAN_OPTIONS says otherwise, as the test of
// the largest claims does.
#define ALLOC_LIMIT_MB 64
#define TEXT(n) #n
#define DECIMAL(n) TEXT(n)

#define CHECK(cond)                                                                                \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            std::fprintf(stderr, "fuzz_pcx: %s failed at line %d\n", #cond, __LINE__);             \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

// The input's bytes as the loader's source, with no copy, so that reading
// past them is caught.
class InputSource : public PcxSource {
  public:
    InputSource(const uint8_t *data, size_t size) : data_(data), size_(size) {}
    uint32_t read(void *buf, uint32_t n) override {
        uint32_t k = static_cast<uint32_t>(std::min<size_t>(n, size_ - at_));
        std::memcpy(buf, data_ + at_, k);
        at_ += k;
        return k;
    }
    int next() override { return at_ < size_ ? data_[at_++] : -1; }
    bool tail(uint8_t *buf, uint32_t n) override {
        if (size_ < n) return false;
        std::memcpy(buf, data_ + size_ - n, n);
        return true;
    }

  private:
    const uint8_t *data_;
    size_t size_, at_ = 0;
};

uint16_t even(uint16_t max) {
    uint16_t n = static_cast<uint16_t>(max + 1);
    return static_cast<uint16_t>(n + (n & 1));
}

bool expected_code(const uint8_t *f, size_t n, int16_t code) {
    if (n < 128) return code == 1;
    if (f[0] != 10) return code == 2;
    if (f[1] != 5) return code == 3;
    if (f[2] != 1) return code == 4;
    if (f[3] != 8) return code == 5;
    PcxHeader h;
    std::memcpy(&h, f, sizeof h);
    uint64_t size = uint64_t{even(h.xmax)} * even(h.ymax);
    return code == 0 || (code == 7 && size > (uint64_t{ALLOC_LIMIT_MB} << 20));
}

// The decoding as written down: byte after byte into a zeroed block.
std::vector<uint8_t> model_decode(const uint8_t *f, size_t n, uint32_t size) {
    std::vector<uint8_t> px(std::min(size, MODEL_BYTES));
    uint32_t count = 0;
    for (size_t at = 128; count < size && at < n;) {
        uint8_t c = f[at++];
        if (c < 0xC0) {
            if (count < px.size()) px[count] = c;
            count++;
        } else if (at < n) {
            uint8_t v = f[at++];
            for (int k = 0; k < c - 0xC0 && count < size; k++, count++)
                if (count < px.size()) px[count] = v;
        }
    }
    return px;
}

void check_loaded(const uint8_t *f, size_t n, const PcxImage &img) {
    PcxHeader h;
    std::memcpy(&h, f, sizeof h);
    CHECK(pcx_width(img) == even(h.xmax) && pcx_height(img) == even(h.ymax));
    h.xmax = img.header.xmax;
    h.ymax = img.header.ymax;
    CHECK(std::memcmp(&h, &img.header, sizeof h) == 0);
    uint32_t size = uint32_t{pcx_width(img)} * pcx_height(img);
    std::vector<uint8_t> px = model_decode(f, n, size);
    CHECK(px.empty() || std::memcmp(px.data(), img.pixels, px.size()) == 0);
    for (int i = 0; i < 768; i++) {
        uint8_t raw = n >= 768 ? f[n - 768 + i] : 0;
        CHECK(img.palette[i / 3][i % 3] == raw / 4);
    }
}

struct Placement {
    int x, y, sx0, sy0, sx1, sy1;
};

// A frame as a walk over every destination pixel leaves it, clipped to the
// frame and to the picture on all four sides.
void model_blit(uint8_t *dst, Placement p, const PcxImage &img) {
    int w = pcx_width(img), h = pcx_height(img);
    for (int dy = 0; dy < H; dy++)
        for (int dx = 0; dx < W; dx++) {
            int r = p.sy0 + dy - p.y, c = p.sx0 + dx - p.x;
            if (r < p.sy0 || r > p.sy1 || c < p.sx0 || c > p.sx1) continue;
            if (r < 0 || c < 0 || r >= h || c >= w) continue;
            if (uint8_t v = img.pixels[size_t(r) * w + c]) dst[dy * W + dx] = v;
        }
}

void fill(uint8_t *frame, uint8_t seed) {
    for (int i = 0; i < FRAME; i++) frame[i] = static_cast<uint8_t>(i * 7 + seed);
}

void check_blits(Placement p, const PcxImage &img) {
    std::vector<uint8_t> want(FRAME);
    fill(backbuff, 1);
    fill(want.data(), 1);
    // The table: at most one frame of it, row after row.
    uint32_t size = uint32_t{pcx_width(img)} * pcx_height(img);
    if (size) std::memcpy(want.data(), img.pixels, std::min<uint32_t>(size, FRAME));
    blit_image(img);
    CHECK(std::memcmp(backbuff, want.data(), FRAME) == 0);

    model_blit(want.data(), p, img);
    blit_sprite(int16_t(p.x), int16_t(p.y), int16_t(p.sx0), int16_t(p.sy0), int16_t(p.sx1),
                int16_t(p.sy1), img);
    CHECK(std::memcmp(backbuff, want.data(), FRAME) == 0);

    uint8_t *screen = mk_fp(0xA000, 0);
    fill(screen, 3);
    fill(want.data(), 3);
    model_blit(want.data(), {p.x, p.y, 0, 0, pcx_width(img) - 1, pcx_height(img) - 1}, img);
    blit_direct(int16_t(p.x), int16_t(p.y), img);
    CHECK(std::memcmp(screen, want.data(), FRAME) == 0);
}

} // namespace

extern "C" const char *__asan_default_options() {
    return "allocator_may_return_null=1:max_allocation_size_mb=" DECIMAL(ALLOC_LIMIT_MB);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < PLACEMENT) return -1; // not kept in the corpus
    int16_t v[6];
    std::memcpy(v, data, sizeof v);
    const uint8_t *file = data + PLACEMENT;
    size_t n = size - PLACEMENT;

    static PcxImage img;
    std::memset(&img, 0xA5, sizeof img); // so that every field is seen written
    InputSource src(file, n);
    int16_t code = pcx_read(src, img);
    CHECK(expected_code(file, n, code));
    if (code == 0) {
        check_loaded(file, n, img);
        backbuff = nullptr; // one back buffer per run of the module, so one per input
        video_graphics();
        check_blits({v[0], v[1], v[2], v[3], v[4], v[5]}, img);
    }
    track_freeall();
    return 0;
}
