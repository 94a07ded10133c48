// What the terminal offers, read by chafa's terminal database from the
// environment alone: nothing is sent to the terminal to ask.
#include <chafa.h>

#include "termpic.h"

TermCaps term_caps(char **envp) {
    TermCaps caps;
    ChafaTermInfo *info = chafa_term_db_detect(chafa_term_db_get_default(), envp);
    if (!info) return caps;
    caps.sixel = chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS);
    caps.kitty = chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1);
    if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FG_DIRECT))
        caps.depth = ColourDepth::DIRECT;
    else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FG_256))
        caps.depth = ColourDepth::INDEXED_240;
    else
        caps.depth = ColourDepth::INDEXED_16;
    chafa_term_info_unref(info);
    return caps;
}
