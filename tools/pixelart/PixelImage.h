// One picture read from a pixel-art source: palette indices, top row first.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pixelart {

// The standard 16-colour palette of a 4-bit bitmap, in index order, as 0xRRGGBB.
inline constexpr std::array<std::uint32_t, 16> kPalette = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// A pixel value that stands for "transparent" (an icon's mask), never a palette index.
inline constexpr int kTransparent = -1;

struct PixelImage {
    int width = 0;
    int height = 0;
    // width * height values, row by row from the top: a palette index 0..15 or kTransparent.
    std::vector<int> pixels;
    // The palette index that an image list treats as its mask colour, or -1 when there is none;
    // previews show such pixels as transparent.
    int maskIndex = -1;
    // The source's name, for messages.
    std::string name;

    int At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    bool HasTransparent() const;
};

}  // namespace pixelart
