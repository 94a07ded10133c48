// The three ways of drawing the picture, behind make_term_picture.
#pragma once

#include <memory>

#include "termpic.h"

std::unique_ptr<TermPicture> make_symbols_picture(ColourDepth depth, const PictureLayout &layout);
std::unique_ptr<TermPicture> make_sixel_picture(const PictureLayout &layout);
std::unique_ptr<TermPicture> make_kitty_picture(const PictureLayout &layout);
