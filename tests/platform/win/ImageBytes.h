// Small BMP and ICO files made in memory, for tests that need an exact layout or a broken one.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win/Gdi.h"

namespace test {

struct DibShape {
    int width = 3;
    int height = 2;  // stored as given: negative means top-down
    int bitCount = 4;
};

// The colour a made image has at (x, y), top row 0. Indexed images take it from a full palette
// whose entries all differ, so that a wrong index or a wrong row shows.
COLORREF TestColour(const DibShape& shape, int x, int y);

// Offsets of the fields that tests break, counted from the start of the info header.
inline constexpr std::size_t kFileHeaderSize = 14;
inline constexpr std::size_t kWidthField = 4;
inline constexpr std::size_t kHeightField = 8;
inline constexpr std::size_t kPlanesField = 12;
inline constexpr std::size_t kBitCountField = 14;
inline constexpr std::size_t kCompressionField = 16;
inline constexpr std::size_t kColorsUsedField = 32;

// A whole BMP file (or, without the file header, a packed DIB) with TestColour's pixels.
std::vector<std::uint8_t> MakeBmp(const DibShape& shape, bool withFileHeader = true);

// An .ico file of one 32-bit image given as ARGB, top row first, with an AND mask from `masked`
// (top row first, true for transparent) unless `masked` is empty.
std::vector<std::uint8_t> MakeIco32(int width, int height, const std::vector<std::uint32_t>& argb,
                                    const std::vector<bool>& masked);

void PutU16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value);
void PutU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value);

}  // namespace test
