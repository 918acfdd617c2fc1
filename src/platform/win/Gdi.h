// Bitmaps and icons decoded from the bytes of their files. The pixels are kept as 32-bit ARGB
// (0xAARRGGBB), top row first, so that a presentation backend can show them as they are.
// A handle stays valid until it is deleted or destroyed; a deleted handle is refused by every call.
// Every decoder refuses sizes above kMaxImageSide on a side and input that ends early.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win/WinTypes.h"

struct GdiBitmap;
using HBITMAP = GdiBitmap*;
struct GdiIcon;
using HICON = GdiIcon*;

// The colour that a pixel query returns for no pixel; also "no colour" where a colour is asked for.
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;
inline constexpr COLORREF CLR_NONE = 0xFFFFFFFFu;
// As a mask colour: the colour of the image's top left pixel.
inline constexpr COLORREF CLR_DEFAULT = 0xFF000000u;

// The largest width or height, in pixels, that a bitmap or icon may have.
inline constexpr int kMaxImageSide = 16384;

constexpr COLORREF RGB(BYTE red, BYTE green, BYTE blue)
{
    return static_cast<COLORREF>(red) | (static_cast<COLORREF>(green) << 8) | (static_cast<COLORREF>(blue) << 16);
}
constexpr BYTE GetRValue(COLORREF colour) { return static_cast<BYTE>(colour & 0xFF); }
constexpr BYTE GetGValue(COLORREF colour) { return static_cast<BYTE>((colour >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF colour) { return static_cast<BYTE>((colour >> 16) & 0xFF); }

// Decodes a BMP file, or a packed DIB (the same without its 14-byte file header): a
// BITMAPINFOHEADER (or a later, longer version), 1, 4, 8, 24 or 32 bits per pixel, BI_RGB only,
// bottom-up or top-down. Returns a new bitmap that the caller deletes with DeleteObject, or null
// when the input is null, truncated, malformed, compressed, uses a palette index the palette
// lacks, or is larger than kMaxImageSide on a side.
HBITMAP CreateBitmapFromBmpBytes(const void* data, std::size_t size);
// Frees the bitmap. FALSE for null or a handle that is not a live bitmap.
BOOL DeleteObject(HBITMAP bitmap);
// Writes the bitmap's width and height (either pointer may be null). FALSE for a bad handle,
// and then nothing is written.
BOOL GetBitmapSize(HBITMAP bitmap, int* width, int* height);
// The colour of one pixel as 0x00BBGGRR; CLR_INVALID outside the bitmap or for a bad handle.
COLORREF GetBitmapPixel(HBITMAP bitmap, int x, int y);
// The width times height pixels, ARGB with alpha 255, top row first, owned by the bitmap and valid
// until it is deleted; writes the size (either pointer may be null). Null for a bad handle.
const std::uint32_t* GetBitmapArgbPixels(HBITMAP bitmap, int* width, int* height);

// Decodes an .ico file and keeps the one image whose width is nearest to desiredSize, the larger
// one on a tie, then the one with more colours; desiredSize 0 or less asks for the standard size,
// 32. Images are DIBs of 1, 4, 8, 24 or 32 bits per pixel with their AND masks; a 32-bit image
// whose alpha bytes are all 0 takes its transparency from the mask. Returns a new icon that the
// caller destroys with DestroyIcon, or null when the input is null, truncated or malformed, the
// chosen image is stored as PNG, or it is larger than kMaxImageSide on a side.
HICON CreateIconFromIcoBytes(const void* data, std::size_t size, int desiredSize);
// Frees the icon. FALSE for null or a handle that is not a live icon.
BOOL DestroyIcon(HICON icon);
// Writes the icon's width and height (either pointer may be null). FALSE for a bad handle.
BOOL GetIconSize(HICON icon, int* width, int* height);
// One pixel as ARGB: alpha 0 where the mask is set (the colour bits are then 0 too). 0 outside
// the icon or for a bad handle.
std::uint32_t GetIconPixelArgb(HICON icon, int x, int y);
// The width times height pixels, ARGB, top row first, owned by the icon and valid until it is
// destroyed; writes the size (either pointer may be null). Null for a bad handle.
const std::uint32_t* GetIconArgbPixels(HICON icon, int* width, int* height);

// How many bitmaps and icons are alive: a test's way to see that a caller freed what it made.
int GdiGetLiveObjectCount();
