/*
 * Checks how two snapshots of the video state are compared: which rows of the frame differ, and
 * whether the palettes do. The row test marks a single pixel in each changed row of a frame kept
 * in guarded memory. The palette test undoes one change before it judges the next, so that each
 * result has a single cause.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "snapshot.h"

namespace {

// A frame whose last byte ends a page, with an unreadable page after it: a
// scan that runs past the frame's rows faults instead of reading on.
class GuardedFrame {
  public:
    GuardedFrame() {
        size_t page = size_t(sysconf(_SC_PAGESIZE));
        // Rounds up to whole pages. A frame of 64000 bytes on 4096-byte pages gets 65536, and
        // starts 1536 bytes in so that it ends where the guard page begins.
        size_t room = (FRAME_BYTES + page - 1) / page * page;
        size_ = room + page;
        base_ = static_cast<uint8_t *>(
            mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        EXPECT_NE(base_, MAP_FAILED);
        mprotect(base_ + room, page, PROT_NONE);
        frame_ = base_ + room - FRAME_BYTES;
        memset(frame_, 0, FRAME_BYTES);
    }
    ~GuardedFrame() { munmap(base_, size_); }
    uint8_t *get() { return frame_; }

  private:
    uint8_t *base_;
    uint8_t *frame_;
    size_t size_;
};

TEST(Snapshot, ChangedRowsAreFoundWithinTheFrame) {
    struct {
        const char *name;
        std::vector<int> rows; // rows where b differs from a
        bool differ;
        int first, last;
    } cases[] = {
        {"identical", {}, false, 0, 0},
        {"first row only", {0}, true, 0, 0},
        {"last row only", {FRAME_H - 1}, true, FRAME_H - 1, FRAME_H - 1},
        {"two rows apart", {5, 150}, true, 5, 150},
        {"first and last", {0, FRAME_H - 1}, true, 0, FRAME_H - 1},
    };
    GuardedFrame a, b;
    for (auto &c : cases) {
        memset(b.get(), 0, FRAME_BYTES);
        // One pixel in the middle of the row must be enough; a comparison that looked only at the
        // ends of rows would miss it.
        for (int r : c.rows) b.get()[r * FRAME_W + FRAME_W / 2] = 1;
        int first = -1, last = -1;
        EXPECT_EQ(frame_rows_differ(a.get(), b.get(), &first, &last), c.differ) << c.name;
        // With no difference, what first and last hold is left open.
        if (!c.differ) continue;
        EXPECT_EQ(first, c.first) << c.name;
        EXPECT_EQ(last, c.last) << c.name;
    }
}

TEST(Snapshot, PaletteDiffersByAnyRegisterOrTheMask) {
    VideoSnapshot a, b;
    EXPECT_TRUE(same_palette(a, b));
    b.dac[DAC_BYTES - 1] = 1;
    EXPECT_FALSE(same_palette(a, b)) << "the last register's blue";
    b.dac[DAC_BYTES - 1] = 0;
    b.mask = 0x0F;
    EXPECT_FALSE(same_palette(a, b)) << "the pixel mask";
    b.frame[0] = 9;
    b.mask = a.mask;
    EXPECT_TRUE(same_palette(a, b)) << "the frame is no part of the palette";
}

} // namespace
