// Image lists: rows of same-sized images that a tree control shows by index. A list holds its
// own copy of every image as ARGB (0xAARRGGBB, top row first); with ILC_MASK, pixels of the mask
// colour are transparent (alpha 0). A list lives until ImageList_Destroy; the control that shows
// it does not own it. A destroyed handle is refused by every call.
#pragma once

#include <cstdint>

#include "platform/treectrl/CommCtrl.h"
#include "platform/win/Gdi.h"

// ImageList_Create flags.
inline constexpr UINT ILC_MASK = 0x0001;
inline constexpr UINT ILC_COLOR = 0x0000;
inline constexpr UINT ILC_COLOR4 = 0x0004;
inline constexpr UINT ILC_COLOR8 = 0x0008;
inline constexpr UINT ILC_COLOR16 = 0x0010;
inline constexpr UINT ILC_COLOR24 = 0x0018;
inline constexpr UINT ILC_COLOR32 = 0x0020;

// A new empty list of images cx by cy pixels (each 1 to kMaxImageSide), room for `initial` and
// growing by `grow`, which the caller destroys; null for bad sizes or a negative count.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
// Frees the list. FALSE for null or a handle that is not a live list.
BOOL ImageList_Destroy(HIMAGELIST list);
// Cuts the bitmap into images cx wide, left to right, from its top cy rows; a last part narrower
// than cx is left out. With ILC_MASK, pixels whose colour is `mask` (0x00BBGGRR) become
// transparent; CLR_DEFAULT takes the bitmap's top left pixel's colour, CLR_NONE masks nothing.
// The bitmap stays the caller's and is not changed. Returns the index of the first new image,
// or -1 for a bad handle or a bitmap narrower than cx or lower than cy.
int ImageList_AddMasked(HIMAGELIST list, HBITMAP bitmap, COLORREF mask);
// The number of images; 0 for a bad handle.
int ImageList_GetImageCount(HIMAGELIST list);
// Writes the image size (either pointer may be null). FALSE for a bad handle.
BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);
// The flags and the growth the list was made with; 0 for a bad handle.
UINT ImageList_GetFlags(HIMAGELIST list);
int ImageList_GetGrowCount(HIMAGELIST list);
// The cx times cy pixels of one image, ARGB, alpha 0 for masked pixels, owned by the list and
// valid until the next image is added or the list is destroyed; null for a bad handle or index.
const std::uint32_t* ImageList_GetImageArgb(HIMAGELIST list, int index);
// How many lists are alive: a test's way to see that a list was destroyed.
int ImageList_GetLiveCount();
