#include "snapshot.h"

#include <atomic>
#include <cstring>

namespace {
// A copy takes microseconds and records come at most every few: a few
// tries find a quiet one, and the last stands if none does.
constexpr int TRIES = 8;
} // namespace

void video_snapshot(VideoSnapshot &v) {
    for (int i = 0; i < TRIES; i++) {
        uint64_t before = pc_trace_written();
        v.mode = pc_video_mode();
        memcpy(v.text, pc_text_page(), TEXT_PAGE_BYTES);
        memcpy(v.frame, pc_frame(), FRAME_BYTES);
        pc_dac_read(v.dac);
        v.mask = pc_dac_mask();
        std::atomic_thread_fence(std::memory_order_acquire);
        v.records = pc_trace_written();
        if (v.records == before) break;
    }
}
