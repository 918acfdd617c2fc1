// CImageList: the framework's wrapper of an image list. It owns the list it holds and destroys it
// when it is emptied, given another list or destroyed itself. Also the loaders of the program's
// bitmap and icon resources.
#pragma once

#include "platform/treectrl/ImageList.h"
#include "platform/win/Gdi.h"

class CImageList {
public:
    CImageList() = default;
    // Destroys the list it holds, if any.
    ~CImageList();
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    // Builds a list of images cx wide from the RT_BITMAP resource `bitmapId`, masked with `mask`
    // (CLR_NONE: no mask), growing by `grow`. FALSE, and nothing held, when a list is held already
    // or the resource is missing, undecodable, or narrower than cx.
    BOOL Create(UINT bitmapId, int cx, int grow, COLORREF mask);
    // Destroys the list it holds and holds none. FALSE when it holds none.
    BOOL DeleteImageList();
    // Takes ownership of `list`. FALSE, and `list` stays the caller's, when it is null or a list
    // is held already.
    BOOL Attach(HIMAGELIST list);
    // Hands the held list (or null) to the caller and holds none.
    HIMAGELIST Detach();
    // The held list, or null.
    HIMAGELIST GetSafeHandle() const { return m_hImageList; }

    HIMAGELIST m_hImageList = nullptr;
};

// The RT_BITMAP resource `id` decoded; the caller deletes it with DeleteObject. Null when the
// resource is missing or undecodable.
HBITMAP AfxLoadBitmap(UINT id);
// The image nearest to desiredSize (0 or less: the standard 32) of the RT_GROUP_ICON resource
// `id`; the caller destroys it with DestroyIcon. Null when the resource is missing or undecodable.
HICON AfxLoadIcon(UINT id, int desiredSize);
