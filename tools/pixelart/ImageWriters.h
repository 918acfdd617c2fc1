// Turns pictures into the bytes of image files.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "PixelImage.h"

namespace pixelart {

struct WriteResult {
    bool ok = false;
    std::string bytes;
    // When !ok: why the file cannot be made.
    std::string error;
};

// A BMP file: BITMAPFILEHEADER, BITMAPINFOHEADER, the 16-colour palette, 4 bits per pixel,
// BI_RGB, rows bottom-up padded to 4 bytes. Fails when the picture has transparent pixels.
WriteResult WriteBmp(const PixelImage& image);

// An ICO file with the pictures in the given order (resource ids 1, 2, ...): each a
// BITMAPINFOHEADER of doubled height, the palette, a 4-bit XOR bitmap and a 1-bit AND mask.
// Transparent pixels are 1 in the mask and black in the XOR bitmap. Fails on no picture or on
// one wider or taller than 256.
WriteResult WriteIco(const std::vector<PixelImage>& images);

// A PNG preview: the pictures side by side, top-aligned, 2 pixels apart, each pixel `scale`
// times as wide and high; transparent and mask-colour pixels show as a violet checkerboard that
// the palette cannot produce. The zlib stream is stored, not compressed.
WriteResult WritePng(const std::vector<PixelImage>& images, int scale);
// One image as an RGBA PNG at its own size, transparent where it is transparent: what a desktop
// takes as an application icon.
WriteResult WriteIconPng(const PixelImage& image);

// A C++ source that defines, for each (NAME, bytes) pair, `const unsigned char NAME[]` holding
// the bytes and `const std::size_t NAMESize`; `header`, which should declare both `extern`, is
// included first when not empty.
std::string WriteCppArray(const std::vector<std::pair<std::string, std::string>>& namedBytes,
                          const std::string& header);

}  // namespace pixelart
