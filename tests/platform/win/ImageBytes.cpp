/*
 * Builds bitmap and icon files front to back in one growing byte vector, and goes back to fill in
 * sizes and offsets once they are known. Append adds zeroed space, which lets the pixel loops OR
 * bits into it and leaves row padding and unset header fields at zero. MakeBmp takes its pixels
 * from the same palette formulas as TestColour, so a test can work out the colour to expect at a
 * point without reading the file.
 */
#include "platform/win/ImageBytes.h"

#include <cstdlib>

namespace test {

namespace {

// 1, 4 and 8 bits give 2, 16 and 256 entries; deeper images store colours directly and get 0, so
// the palette loop in MakeBmp does nothing.
int PaletteSize(int bitCount) { return bitCount <= 8 ? 1 << bitCount : 0; }

// Red wraps once index reaches 16, but green runs from 255 down to 0 without repeating over 256
// entries, which keeps them all different.
COLORREF PaletteColour(int index)
{
    return RGB(static_cast<BYTE>(index * 16 + 1), static_cast<BYTE>(255 - index), static_cast<BYTE>(index * 3 + 7));
}

// Call this only for 8 bits or fewer: above that PaletteSize is 0 and the remainder would divide
// by zero. The factor 3 shifts the pattern from row to row; at 4 bits, (2, 1) gives index 5.
int PaletteIndex(const DibShape& shape, int x, int y) { return (x + 3 * y) % PaletteSize(shape.bitCount); }

// Rows are padded to whole 32-bit units. Three pixels of 4 bits are 12 bits: (12 + 31) / 32 is 1,
// so 4 bytes.
std::size_t Stride(int width, int bitCount) { return (static_cast<std::size_t>(width) * bitCount + 31) / 32 * 4; }

void Append(std::vector<std::uint8_t>& bytes, std::size_t count) { bytes.resize(bytes.size() + count, 0); }

void AppendInfoHeader(std::vector<std::uint8_t>& bytes, int width, int height, int bitCount, int paletteSize)
{
    // The header may follow a file header or an icon directory, so its fields are placed from
    // where it starts, not from 0.
    const std::size_t at = bytes.size();
    Append(bytes, 40);
    PutU32(bytes, at, 40);
    PutU32(bytes, at + kWidthField, static_cast<std::uint32_t>(width));
    PutU32(bytes, at + kHeightField, static_cast<std::uint32_t>(height));
    PutU16(bytes, at + kPlanesField, 1);
    PutU16(bytes, at + kBitCountField, static_cast<std::uint16_t>(bitCount));
    PutU32(bytes, at + kColorsUsedField, static_cast<std::uint32_t>(paletteSize));
}

}  // namespace

// Low byte first, written over existing bytes: the vector must already reach past at + 1, since
// nothing here grows it.
void PutU16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value)
{
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void PutU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value)
{
    PutU16(bytes, at, static_cast<std::uint16_t>(value));
    PutU16(bytes, at + 2, static_cast<std::uint16_t>(value >> 16));
}

COLORREF TestColour(const DibShape& shape, int x, int y)
{
    if (shape.bitCount <= 8) return PaletteColour(PaletteIndex(shape, x, y));
    // The casts keep the low 8 bits, so large coordinates wrap; (1, 1) gives 50, 70, 21.
    return RGB(static_cast<BYTE>(x * 40 + 10), static_cast<BYTE>(y * 50 + 20), static_cast<BYTE>(x * 7 + y * 11 + 3));
}

std::vector<std::uint8_t> MakeBmp(const DibShape& shape, bool withFileHeader)
{
    const int rows = std::abs(shape.height);
    const int paletteSize = PaletteSize(shape.bitCount);
    const std::size_t stride = Stride(shape.width, shape.bitCount);
    std::vector<std::uint8_t> bytes;
    if (withFileHeader) Append(bytes, kFileHeaderSize);
    AppendInfoHeader(bytes, shape.width, shape.height, shape.bitCount, paletteSize);
    for (int i = 0; i < paletteSize; ++i) {
        const COLORREF colour = PaletteColour(i);
        // Palette entries are stored blue, green, red and a reserved zero.
        bytes.insert(bytes.end(), {GetBValue(colour), GetGValue(colour), GetRValue(colour), 0});
    }
    const std::size_t bitsOffset = bytes.size();
    Append(bytes, stride * static_cast<std::size_t>(rows));
    for (int y = 0; y < rows; ++y) {
        // With a positive height the bottom row comes first, so y = 0 lands in the last stored
        // row; a negative height keeps the order of y.
        const std::size_t row = bitsOffset + stride * static_cast<std::size_t>(shape.height < 0 ? y : rows - 1 - y);
        for (int x = 0; x < shape.width; ++x) {
            if (shape.bitCount <= 8) {
                const std::size_t bit = static_cast<std::size_t>(x) * shape.bitCount;
                // The leftmost pixel takes the highest bits of its byte. At 4 bits, x = 0 shifts
                // by 4 and x = 1 by 0; at 1 bit, x = 9 goes to byte 1 with a shift of 6.
                const int shift = 8 - shape.bitCount - static_cast<int>(bit % 8);
                bytes[row + bit / 8] |= static_cast<std::uint8_t>(PaletteIndex(shape, x, y) << shift);
            } else {
                const COLORREF colour = TestColour(shape, x, y);
                const std::size_t at = row + static_cast<std::size_t>(x) * (shape.bitCount / 8);
                bytes[at] = GetBValue(colour);
                bytes[at + 1] = GetGValue(colour);
                bytes[at + 2] = GetRValue(colour);
                if (shape.bitCount == 32) bytes[at + 3] = 0x5A;  // ignored in a bitmap
            }
        }
    }
    if (withFileHeader) {
        bytes[0] = 'B';
        bytes[1] = 'M';
        // Written last because the size is final only now. The default shape gives 14 + 40 + 64 +
        // 8 = 126 bytes, with its pixels at 118.
        PutU32(bytes, 2, static_cast<std::uint32_t>(bytes.size()));
        PutU32(bytes, 10, static_cast<std::uint32_t>(bitsOffset));
    }
    return bytes;
}

std::vector<std::uint8_t> MakeIco32(int width, int height, const std::vector<std::uint32_t>& argb,
                                    const std::vector<bool>& masked)
{
    // A 6-byte directory and its single 16-byte entry; the entry's fields are addressed below as 6
    // plus their offset.
    std::vector<std::uint8_t> bytes(6 + 16, 0);
    PutU16(bytes, 2, 1);
    PutU16(bytes, 4, 1);
    // One byte holds each dimension, so 256 is stored as 0, which the icon format reads as 256.
    bytes[6] = static_cast<std::uint8_t>(width);
    bytes[7] = static_cast<std::uint8_t>(height);
    PutU16(bytes, 6 + 4, 1);
    PutU16(bytes, 6 + 6, 32);
    const std::size_t dibOffset = bytes.size();
    // An icon's header counts the colour rows and the mask rows together, hence twice the height.
    AppendInfoHeader(bytes, width, height * 2, 32, 0);
    // Rows go in bottom first, and 32-bit pixels need no padding. `argb` must hold width * height
    // values; the low byte, blue, is written first and alpha last.
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t pixel = argb[static_cast<std::size_t>(y * width + x)];
            bytes.insert(bytes.end(), {static_cast<std::uint8_t>(pixel), static_cast<std::uint8_t>(pixel >> 8),
                                       static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 24)});
        }
    if (!masked.empty()) {
        const std::size_t stride = Stride(width, 1);
        const std::size_t maskOffset = bytes.size();
        Append(bytes, stride * static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (masked[static_cast<std::size_t>(y * width + x)])
                    bytes[maskOffset + stride * static_cast<std::size_t>(height - 1 - y) + x / 8] |=
                        static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
    PutU32(bytes, 6 + 8, static_cast<std::uint32_t>(bytes.size() - dibOffset));
    PutU32(bytes, 6 + 12, static_cast<std::uint32_t>(dibOffset));
    return bytes;
}

}  // namespace test
