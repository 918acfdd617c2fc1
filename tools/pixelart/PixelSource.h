// Reads the text form of a picture.
//
// The form, line by line (blank lines and lines starting with '#' are skipped, trailing blanks
// are ignored, and a directive may end in a comment: a word starting with '#' after its first
// value):
//
//   size W H              the whole picture, W by H pixels (1 to 256 each)
//   tile W H              optional: the rows come one tile at a time, tiles placed left to
//                         right, then top to bottom; without it the picture is one tile
//   colour C RRGGBB       legend: character C stands for that colour, which must be one of the
//                         16 palette colours
//   transparent C         legend: character C stands for a transparent pixel (icons)
//   mask C                optional: the colour of C is the mask colour of an image list
//   image NAME...         starts a tile; its rows follow, top row first, one character a pixel
//
// Every directive comes before the first `image`.
#pragma once

#include <string>
#include <string_view>

#include "PixelImage.h"

namespace pixelart {

struct ParseResult {
    bool ok = false;
    PixelImage image;
    // When !ok: "NAME:LINE: what is wrong", one line a person can act on.
    std::string error;
};

// Parses `text`; `name` prefixes every message. Never throws except on allocation failure.
ParseResult ParsePixelSource(std::string_view text, const std::string& name);

}  // namespace pixelart
