/*
 * Keeps fixed-size images as ARGB pixels behind opaque handles, and cuts bitmaps into such images.
 * A set shared by the whole process holds the handles that ImageList_Create gave out and
 * ImageList_Destroy has not yet taken back; calls that take a handle look it up there before
 * touching the list. The images of a list lie in one pixel vector, so an image is found by its
 * index times the pixels of one image.
 */
#include "platform/treectrl/ImageList.h"

#include <algorithm>
#include <limits>
#include <new>
#include <unordered_set>
#include <vector>

struct _IMAGELIST {
    int cx = 0;
    int cy = 0;
    UINT flags = 0;
    int grow = 0;
    int count = 0;
    std::vector<std::uint32_t> pixels;  // count images of cx * cy, one after the other
};

namespace {

// Room reserved at creation is capped: the caller's count is a hint, not a promise to fill it.
constexpr std::size_t kMaxReservedPixels = std::size_t{1} << 20;

std::unordered_set<const _IMAGELIST*>& LiveLists()
{
    static std::unordered_set<const _IMAGELIST*> live;
    return live;
}

bool IsLive(HIMAGELIST list) { return list && LiveLists().contains(list); }

std::size_t ImagePixels(const _IMAGELIST& list)
{
    return static_cast<std::size_t>(list.cx) * static_cast<std::size_t>(list.cy);
}

}  // namespace

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow)
{
    if (cx <= 0 || cy <= 0 || cx > kMaxImageSide || cy > kMaxImageSide || initial < 0 || grow < 0) return nullptr;
    try {
        auto* list = new _IMAGELIST;
        list->cx = cx;
        list->cy = cy;
        list->flags = flags;
        list->grow = grow;
        // Reserving only saves later moves. For 16 by 16 images, 100 of them reserve 25600 pixels,
        // and from 4096 images on the cap of 1048576 holds.
        list->pixels.reserve(std::min(ImagePixels(*list) * static_cast<std::size_t>(initial), kMaxReservedPixels));
        LiveLists().insert(list);
        return list;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

BOOL ImageList_Destroy(HIMAGELIST list)
{
    if (!IsLive(list)) return FALSE;
    // Taken out of the set first, so that a second destroy fails the lookup and never reaches the
    // freed memory.
    LiveLists().erase(list);
    delete list;
    return TRUE;
}

int ImageList_AddMasked(HIMAGELIST list, HBITMAP bitmap, COLORREF mask)
{
    if (!IsLive(list)) return -1;
    int width = 0;
    int height = 0;
    const std::uint32_t* source = GetBitmapArgbPixels(bitmap, &width, &height);
    if (!source || width < list->cx || height < list->cy) return -1;

    const bool masked = (list->flags & ILC_MASK) != 0 && mask != CLR_NONE;
    // Compared in ARGB, where the bitmap's pixels are; alpha stays out of the comparison.
    std::uint32_t maskArgb = (static_cast<std::uint32_t>(GetRValue(mask)) << 16) |
                             (static_cast<std::uint32_t>(GetGValue(mask)) << 8) | GetBValue(mask);
    // The top left pixel without its alpha, to match the comparison below.
    if (mask == CLR_DEFAULT) maskArgb = source[0] & 0x00FFFFFFu;

    // A width of 50 with cx 16 gives 3 images; the last 2 columns are dropped.
    const int added = width / list->cx;
    if (added > std::numeric_limits<int>::max() - list->count) return -1;
    const std::size_t imagePixels = ImagePixels(*list);
    const std::size_t first = static_cast<std::size_t>(list->count) * imagePixels;
    try {
        // Growing may move the vector, which ends pointers handed out earlier. The count is still
        // the old one, so a failure here leaves the list as it was.
        list->pixels.resize(first + static_cast<std::size_t>(added) * imagePixels);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    for (int image = 0; image < added; ++image) {
        std::uint32_t* target = list->pixels.data() + first + static_cast<std::size_t>(image) * imagePixels;
        for (int y = 0; y < list->cy; ++y) {
            // Rows are as long as the whole bitmap: with width 48 and cx 16, row 2 of image 1
            // starts at pixel 2 * 48 + 16 = 112.
            const std::uint32_t* row = source + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                       static_cast<std::size_t>(image) * static_cast<std::size_t>(list->cx);
            for (int x = 0; x < list->cx; ++x) {
                // The source's own alpha is lost: a masked pixel becomes 0 in all four channels,
                // any other becomes fully opaque.
                const std::uint32_t pixel = row[x];
                *target++ = masked && (pixel & 0x00FFFFFFu) == maskArgb ? 0u : (pixel | 0xFF000000u);
            }
        }
    }
    const int firstIndex = list->count;
    // Raised only once the pixels are written, as it is the bound for reading by index.
    list->count += added;
    return firstIndex;
}

int ImageList_GetImageCount(HIMAGELIST list) { return IsLive(list) ? list->count : 0; }

BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy)
{
    if (!IsLive(list)) return FALSE;
    if (cx) *cx = list->cx;
    if (cy) *cy = list->cy;
    return TRUE;
}

UINT ImageList_GetFlags(HIMAGELIST list) { return IsLive(list) ? list->flags : 0; }

int ImageList_GetGrowCount(HIMAGELIST list) { return IsLive(list) ? list->grow : 0; }

const std::uint32_t* ImageList_GetImageArgb(HIMAGELIST list, int index)
{
    if (!IsLive(list) || index < 0 || index >= list->count) return nullptr;
    return list->pixels.data() + static_cast<std::size_t>(index) * ImagePixels(*list);
}

int ImageList_GetLiveCount() { return static_cast<int>(LiveLists().size()); }
