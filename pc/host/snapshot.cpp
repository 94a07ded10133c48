/*
 * Overwrites every field of a snapshot from the machine's live video state.
 */
#include "snapshot.h"

#include <cstring>

void video_snapshot(VideoSnapshot &v) {
    v.mode = pc_video_mode();
    memcpy(v.text, pc_text_page(), TEXT_PAGE_BYTES);
    memcpy(v.frame, pc_frame(), FRAME_BYTES);
    pc_dac_read(v.dac);
    v.mask = pc_dac_mask();
}
