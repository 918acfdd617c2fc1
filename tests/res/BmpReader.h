// Reads the little-endian fields and 4-bit pixels of the BMP and ICO files that the tests check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

inline std::uint32_t Read16(std::string_view bytes, std::size_t at)
{
    return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

inline std::uint32_t Read32(std::string_view bytes, std::size_t at)
{
    return Read16(bytes, at) | Read16(bytes, at + 2) << 16;
}

// A bitmap in the DIB form that both file kinds share: BITMAPINFOHEADER at `header`, then the
// palette, then the 4-bit rows (and, in an icon, the 1-bit mask), bottom-up.
struct DibView {
    std::string_view bytes;
    std::size_t header = 0;
    bool isIcon = false;

    int Width() const { return static_cast<int>(Read32(bytes, header + 4)); }
    int Height() const { return static_cast<int>(Read32(bytes, header + 8)) / (isIcon ? 2 : 1); }
    std::size_t RowBytes() const { return (static_cast<std::size_t>(Width()) * 4 + 31) / 32 * 4; }
    std::size_t MaskRowBytes() const { return (static_cast<std::size_t>(Width()) + 31) / 32 * 4; }
    std::size_t Bits() const { return header + 40 + 16 * 4; }
    std::uint32_t PaletteColour(int index) const
    {
        return Read32(bytes, header + 40 + 4 * static_cast<std::size_t>(index));
    }
    // The palette index at (x, y), y counted from the top.
    int Pixel(int x, int y) const
    {
        const unsigned char byte = static_cast<unsigned char>(bytes[Bits() + (Height() - 1 - y) * RowBytes() + x / 2]);
        return x % 2 == 0 ? byte >> 4 : byte & 0x0F;
    }
    // True when the AND mask marks (x, y) transparent.
    bool Transparent(int x, int y) const
    {
        const std::size_t mask = Bits() + RowBytes() * Height();
        const unsigned char byte =
            static_cast<unsigned char>(bytes[mask + (Height() - 1 - y) * MaskRowBytes() + x / 8]);
        return (byte >> (7 - x % 8) & 1) != 0;
    }
};
