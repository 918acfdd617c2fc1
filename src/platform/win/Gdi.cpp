/*
 * Decodes BMP and icon bytes into heap images of 32-bit ARGB pixels and hands out their addresses
 * as handles. Both decoders have ReadDibLayout check the header and palette, then DecodeDibPixels
 * convert the rows; icons go on to apply their transparency mask. A finished image is entered in
 * the live set of its kind, and the functions that take a handle look it up there before touching
 * it. The sets have no lock, so calls must not overlap between threads.
 */
#include "platform/win/Gdi.h"

#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <unordered_set>
#include <vector>

// Pixels are 0xAARRGGBB, row after row from the top without padding, so (x, y) is at y * width +
// x.
struct GdiImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// Kinds of their own, each with its own live set: a bitmap call refuses an icon and the reverse.
struct GdiBitmap : GdiImage {};
struct GdiIcon : GdiImage {};

namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::size_t kIconDirSize = 6;
constexpr std::size_t kIconEntrySize = 16;
constexpr DWORD kBiRgb = 0;
constexpr int kStandardIconSize = 32;

// One set for each image type, created at first use.
template <class Image>
std::unordered_set<const Image*>& Live()
{
    static std::unordered_set<const Image*> live;
    return live;
}

// Compares the address only and never reads through it, so it can be asked about a handle that was
// already freed.
template <class Image>
bool IsLive(const Image* image)
{
    return image && Live<Image>().contains(image);
}

// Null, a handle of the other kind or one freed before gives FALSE. The delete goes through the
// concrete type, which matters because GdiImage has no virtual destructor.
template <class Image>
BOOL Free(Image* image)
{
    if (!IsLive(image)) return FALSE;
    Live<Image>().erase(image);
    delete image;
    return TRUE;
}

// Either pointer may be null when that side is not wanted; on FALSE neither is written.
template <class Image>
BOOL GetSize(const Image* image, int* width, int* height)
{
    if (!IsLive(image)) return FALSE;
    if (width) *width = image->width;
    if (height) *height = image->height;
    return TRUE;
}

// Callers check the bounds before reading.
WORD ReadU16(Bytes bytes, std::size_t at) { return static_cast<WORD>(bytes[at] | (bytes[at + 1] << 8)); }
// Little-endian. Each byte is widened before its shift, since a byte promoted to int could run
// into the sign bit when shifted by 24.
DWORD ReadU32(Bytes bytes, std::size_t at)
{
    return static_cast<DWORD>(bytes[at]) | (static_cast<DWORD>(bytes[at + 1]) << 8) |
           (static_cast<DWORD>(bytes[at + 2]) << 16) | (static_cast<DWORD>(bytes[at + 3]) << 24);
}

// What the info header says about the pixels that follow it.
struct DibLayout {
    int width = 0;
    int height = 0;  // of the colour image; an icon's header counts its mask too
    bool topDown = false;
    int bitCount = 0;
    std::size_t headerSize = 0;
    std::size_t paletteCount = 0;  // four-byte entries after the header
    std::size_t stride = 0;        // bytes per colour row, padded to four
};

// Rounds a row up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
// words, so 16 bytes of which the last is padding.
std::size_t RowStride(std::uint64_t width, std::uint64_t bitCount)
{
    return static_cast<std::size_t>((width * bitCount + 31) / 32 * 4);
}

// An icon's header gives the height of colour and mask together, so `heightFactor` is 2 there.
bool ReadDibLayout(Bytes dib, int heightFactor, DibLayout* layout)
{
    if (dib.size() < kInfoHeaderSize) return false;
    const DWORD headerSize = ReadU32(dib, 0);
    // Longer headers are accepted; their additional fields are skipped, as the palette is looked
    // for at headerSize.
    if (headerSize < kInfoHeaderSize || headerSize > dib.size()) return false;
    // Read as signed 32-bit, then held in 64 bits, so that negating even the lowest possible
    // height below cannot overflow.
    const std::int64_t width = static_cast<std::int32_t>(ReadU32(dib, 4));
    std::int64_t height = static_cast<std::int32_t>(ReadU32(dib, 8));
    const WORD planes = ReadU16(dib, 12);
    const WORD bitCount = ReadU16(dib, 14);
    const DWORD compression = ReadU32(dib, 16);
    const DWORD colorsUsed = ReadU32(dib, 32);
    if (planes != 1 || compression != kBiRgb) return false;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32) return false;
    const bool topDown = height < 0;
    if (topDown) {
        // Icons are always stored bottom-up.
        if (heightFactor != 1) return false;
        height = -height;
    }
    // A 32 by 32 icon states a height of 64, which becomes 32 here.
    height /= heightFactor;
    if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) return false;

    // Above 8 bits the pixels do not index a palette, but entries the header declares still lie
    // before the pixels and must be counted to find them.
    std::uint64_t paletteCount = colorsUsed;
    if (bitCount <= 8) {
        const std::uint64_t fullPalette = std::uint64_t{1} << bitCount;
        // Zero stands for a full palette, 16 entries at 4 bits. A smaller count is kept, and
        // DecodeDibPixels checks each index against it.
        if (paletteCount == 0) paletteCount = fullPalette;
        if (paletteCount > fullPalette) return false;
    }
    // Computed in 64 bits, so a huge count cannot wrap. Both decoders rely on this test when they
    // cut the palette and the pixels out of `dib`.
    if (headerSize + paletteCount * 4 > dib.size()) return false;

    layout->width = static_cast<int>(width);
    layout->height = static_cast<int>(height);
    layout->topDown = topDown;
    layout->bitCount = bitCount;
    layout->headerSize = headerSize;
    layout->paletteCount = static_cast<std::size_t>(paletteCount);
    layout->stride = RowStride(static_cast<std::uint64_t>(width), bitCount);
    return true;
}

// Turns the colour rows into ARGB, top row first. With `keepAlpha` a 32-bit pixel keeps its high
// byte; otherwise every pixel is opaque. A palette index past the palette fails the whole image.
bool DecodeDibPixels(const DibLayout& layout, Bytes palette, Bytes bits, bool keepAlpha,
                     std::vector<std::uint32_t>* out)
{
    // Covers all rows at once; the loops below read `bits` without further checks.
    if (bits.size() < static_cast<std::uint64_t>(layout.stride) * static_cast<std::uint64_t>(layout.height))
        return false;
    const std::size_t width = static_cast<std::size_t>(layout.width);
    out->assign(width * static_cast<std::size_t>(layout.height), 0);
    for (int row = 0; row < layout.height; ++row) {
        // In a bottom-up image of height 3, stored row 0 becomes output row 2.
        const int outRow = layout.topDown ? row : layout.height - 1 - row;
        const std::uint8_t* source = bits.data() + static_cast<std::size_t>(row) * layout.stride;
        std::uint32_t* target = out->data() + static_cast<std::size_t>(outRow) * width;
        for (std::size_t x = 0; x < width; ++x) {
            std::uint32_t blue = 0, green = 0, red = 0, alpha = 0xFF;
            if (layout.bitCount <= 8) {
                const std::size_t bitOffset = x * static_cast<std::size_t>(layout.bitCount);
                // Pixels fill a byte from its high bits down. At 4 bits, x = 2 starts at bit 8 and
                // gives shift 4, the high half of byte 1; x = 3 gives shift 0, the low half.
                const unsigned shift = 8 - layout.bitCount - (bitOffset % 8);
                const std::size_t index = (source[bitOffset / 8] >> shift) & ((1u << layout.bitCount) - 1);
                if (index >= layout.paletteCount) return false;
                // Palette entries are stored blue, green, red; their fourth byte is ignored.
                blue = palette[index * 4];
                green = palette[index * 4 + 1];
                red = palette[index * 4 + 2];
            } else {
                const std::size_t bytesPerPixel = static_cast<std::size_t>(layout.bitCount) / 8;
                const std::uint8_t* pixel = source + x * bytesPerPixel;
                blue = pixel[0];
                green = pixel[1];
                red = pixel[2];
                if (bytesPerPixel == 4 && keepAlpha) alpha = pixel[3];
            }
            target[x] = (alpha << 24) | (red << 16) | (green << 8) | blue;
        }
    }
    return true;
}

// A BMP file when it starts with "BM", a packed DIB otherwise.
HBITMAP DecodeBmp(Bytes bytes)
{
    const bool hasFileHeader = bytes.size() >= kFileHeaderSize && bytes[0] == 'B' && bytes[1] == 'M';
    const Bytes dib = hasFileHeader ? bytes.subspan(kFileHeaderSize) : bytes;
    DibLayout layout;
    if (!ReadDibLayout(dib, 1, &layout)) return nullptr;
    const std::size_t paletteEnd = layout.headerSize + layout.paletteCount * 4;
    std::size_t bitsOffset = paletteEnd;
    if (hasFileHeader) {
        const DWORD fileOffset = ReadU32(bytes, 10);
        // The file states where its pixels start, counted from the start of the file. A gap after
        // the palette is allowed, an overlap with it is not. With a 40-byte header and no palette
        // the smallest value is 54, which becomes offset 40 in `dib`.
        if (fileOffset < kFileHeaderSize + paletteEnd || fileOffset > bytes.size()) return nullptr;
        bitsOffset = fileOffset - kFileHeaderSize;
    }
    auto bitmap = std::make_unique<GdiBitmap>();
    bitmap->width = layout.width;
    bitmap->height = layout.height;
    const Bytes palette = dib.subspan(layout.headerSize, layout.paletteCount * 4);
    if (!DecodeDibPixels(layout, palette, dib.subspan(bitsOffset), false, &bitmap->pixels)) return nullptr;
    // Entered while the unique_ptr still owns the image, so it is freed if the insertion throws.
    Live<GdiBitmap>().insert(bitmap.get());
    return bitmap.release();
}

struct IconEntry {
    int width = 0;
    int bitCount = 0;
    std::size_t offset = 0;
    std::size_t size = 0;
};

// Nearest width first, then the larger image, then the deeper one.
bool IsBetterEntry(const IconEntry& candidate, const IconEntry& best, int desiredSize)
{
    const int candidateDistance = candidate.width > desiredSize ? candidate.width - desiredSize
                                                                : desiredSize - candidate.width;
    const int bestDistance = best.width > desiredSize ? best.width - desiredSize : desiredSize - best.width;
    if (candidateDistance != bestDistance) return candidateDistance < bestDistance;
    // For a desired 40, widths 32 and 48 are both 8 away, and 48 wins. On a complete tie the
    // answer is false, so the earlier entry stays.
    if (candidate.width != best.width) return candidate.width > best.width;
    return candidate.bitCount > best.bitCount;
}

// Picks one directory entry and decodes only that one; if it turns out unusable the result is
// null, with no second choice tried.
HICON DecodeIco(Bytes bytes, int desiredSize)
{
    if (bytes.size() < kIconDirSize) return nullptr;
    if (ReadU16(bytes, 0) != 0 || ReadU16(bytes, 2) != 1) return nullptr;
    const std::size_t count = ReadU16(bytes, 4);
    if (count == 0 || bytes.size() < kIconDirSize + count * kIconEntrySize) return nullptr;
    if (desiredSize <= 0) desiredSize = kStandardIconSize;

    IconEntry best;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = kIconDirSize + i * kIconEntrySize;
        IconEntry entry;
        // The width has a single byte, in which 0 means 256.
        entry.width = bytes[at] == 0 ? 256 : bytes[at];
        entry.bitCount = ReadU16(bytes, at + 6);
        entry.size = ReadU32(bytes, at + 8);
        entry.offset = ReadU32(bytes, at + 12);
        if (i == 0 || IsBetterEntry(entry, best, desiredSize)) best = entry;
    }
    // Tested by subtraction after the offset is known to be in range, so the sum of the two never
    // has to be formed.
    if (best.offset > bytes.size() || best.size > bytes.size() - best.offset) return nullptr;
    const Bytes dib = bytes.subspan(best.offset, best.size);
    static constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G'};
    if (dib.size() >= sizeof kPngSignature && std::memcmp(dib.data(), kPngSignature, sizeof kPngSignature) == 0)
        return nullptr;

    DibLayout layout;
    if (!ReadDibLayout(dib, 2, &layout)) return nullptr;
    auto icon = std::make_unique<GdiIcon>();
    // The size comes from the image's own header; the directory's width served only for the
    // choice.
    icon->width = layout.width;
    icon->height = layout.height;
    const std::size_t bitsOffset = layout.headerSize + layout.paletteCount * 4;
    const Bytes palette = dib.subspan(layout.headerSize, layout.paletteCount * 4);
    const Bytes colourBits = dib.subspan(bitsOffset);
    if (!DecodeDibPixels(layout, palette, colourBits, true, &icon->pixels)) return nullptr;

    // One pixel with a nonzero high byte is enough. A 32-bit image whose high bytes are all zero
    // counts as having no alpha and takes its transparency from the mask.
    bool hasAlpha = false;
    if (layout.bitCount == 32)
        for (const std::uint32_t pixel : icon->pixels) hasAlpha = hasAlpha || (pixel >> 24) != 0;
    const std::size_t colourBytes = layout.stride * static_cast<std::size_t>(layout.height);
    // The mask follows the colour rows with one bit a pixel and the same padding: 48 pixels take 8
    // bytes, not 6.
    const std::size_t maskStride = RowStride(static_cast<std::uint64_t>(layout.width), 1);
    const Bytes maskBits = colourBits.subspan(colourBytes);
    const bool hasMask = maskBits.size() >= maskStride * static_cast<std::size_t>(layout.height);
    // A 32-bit image with alpha of its own may leave its mask out; every other image needs one.
    if (!hasMask && !hasAlpha) return nullptr;

    const std::size_t width = static_cast<std::size_t>(layout.width);
    for (int row = 0; row < layout.height; ++row) {
        // Mask rows are stored bottom-up while the decoded pixels already run from the top, so the
        // row is flipped here.
        std::uint32_t* target = icon->pixels.data() + static_cast<std::size_t>(layout.height - 1 - row) * width;
        const std::uint8_t* mask = hasMask ? maskBits.data() + static_cast<std::size_t>(row) * maskStride : nullptr;
        for (std::size_t x = 0; x < width; ++x) {
            // The leftmost pixel is the highest bit: x = 10 is bit 5 of byte 1. A set bit means
            // transparent.
            const bool masked = mask && ((mask[x / 8] >> (7 - x % 8)) & 1) != 0;
            if (hasAlpha) {
                // With alpha of its own the image ignores the mask; colour left in fully
                // transparent pixels is cleared.
                if ((target[x] >> 24) == 0) target[x] = 0;
            } else {
                // The alpha must be set here, because 32-bit pixels without alpha were decoded
                // with a zero high byte.
                target[x] = masked ? 0 : (target[x] | 0xFF000000u);
            }
        }
    }
    Live<GdiIcon>().insert(icon.get());
    return icon.release();
}

}  // namespace

// The bytes are only read during the call, so the caller may free them afterwards. Malformed data
// and lack of memory both give null.
HBITMAP CreateBitmapFromBmpBytes(const void* data, std::size_t size)
{
    if (!data) return nullptr;
    try {
        return DecodeBmp(Bytes(static_cast<const std::uint8_t*>(data), size));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

BOOL DeleteObject(HBITMAP bitmap) { return Free(bitmap); }

BOOL GetBitmapSize(HBITMAP bitmap, int* width, int* height) { return GetSize(bitmap, width, height); }

COLORREF GetBitmapPixel(HBITMAP bitmap, int x, int y)
{
    // The live test comes first, since the bounds are read from the image itself.
    if (!IsLive(bitmap) || x < 0 || y < 0 || x >= bitmap->width || y >= bitmap->height) return CLR_INVALID;
    const std::uint32_t argb = bitmap->pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(bitmap->width) +
                                              static_cast<std::size_t>(x)];
    // Alpha is dropped and the order turned round: 0xFF112233 becomes the COLORREF 0x00332211.
    return RGB(static_cast<BYTE>(argb >> 16), static_cast<BYTE>(argb >> 8), static_cast<BYTE>(argb));
}

// Points at the image's own storage, top row first; valid until DeleteObject is called for the
// bitmap.
const std::uint32_t* GetBitmapArgbPixels(HBITMAP bitmap, int* width, int* height)
{
    if (!GetBitmapSize(bitmap, width, height)) return nullptr;
    return bitmap->pixels.data();
}

// A `desiredSize` of zero or less asks for 32. The icon returned may have another size, as nothing
// is scaled.
HICON CreateIconFromIcoBytes(const void* data, std::size_t size, int desiredSize)
{
    if (!data) return nullptr;
    try {
        return DecodeIco(Bytes(static_cast<const std::uint8_t*>(data), size), desiredSize);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

BOOL DestroyIcon(HICON icon) { return Free(icon); }

BOOL GetIconSize(HICON icon, int* width, int* height) { return GetSize(icon, width, height); }

// Returns 0 for a bad handle or position, which is also the value of a fully transparent pixel.
std::uint32_t GetIconPixelArgb(HICON icon, int x, int y)
{
    if (!IsLive(icon) || x < 0 || y < 0 || x >= icon->width || y >= icon->height) return 0;
    return icon
        ->pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(icon->width) + static_cast<std::size_t>(x)];
}

// The pointer is good until DestroyIcon is called for the icon.
const std::uint32_t* GetIconArgbPixels(HICON icon, int* width, int* height)
{
    if (!GetIconSize(icon, width, height)) return nullptr;
    return icon->pixels.data();
}

// Counts images created and not yet freed, bitmaps and icons together.
int GdiGetLiveObjectCount() { return static_cast<int>(Live<GdiBitmap>().size() + Live<GdiIcon>().size()); }
