#include <cstring>

#include "termpic.h"

PictureSetting picture_setting(const char *value, bool *unknown) {
    *unknown = false;
    if (!value || !*value || !strcmp(value, "auto")) return PictureSetting::AUTO;
    if (!strcmp(value, "sixel")) return PictureSetting::SIXEL;
    if (!strcmp(value, "kitty")) return PictureSetting::KITTY;
    if (!strcmp(value, "symbols")) return PictureSetting::SYMBOLS;
    *unknown = true;
    return PictureSetting::AUTO;
}

PictureKind picture_kind(PictureSetting setting, const TermCaps &caps) {
    switch (setting) {
    case PictureSetting::SIXEL:
        return PictureKind::SIXEL;
    case PictureSetting::KITTY:
        return PictureKind::KITTY;
    case PictureSetting::SYMBOLS:
        return PictureKind::SYMBOLS;
    case PictureSetting::AUTO:
        break;
    }
    // The kitty protocol places each band by its own id and scales it to its
    // cells; sixel depends on the cell size the terminal reports.
    if (caps.kitty) return PictureKind::KITTY;
    if (caps.sixel) return PictureKind::SIXEL;
    return PictureKind::SYMBOLS;
}
