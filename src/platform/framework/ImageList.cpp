/*
 * Keeps one image list handle under single ownership and decodes bitmap and icon resources. Create
 * and Attach refuse while a list is held, so a handle is never overwritten and leaked.
 */
#include "platform/framework/ImageList.h"

#include "platform/framework/Resources.h"

CImageList::~CImageList() { DeleteImageList(); }

BOOL CImageList::Create(UINT bitmapId, int cx, int grow, COLORREF mask)
{
    if (m_hImageList) return FALSE;
    HBITMAP bitmap = AfxLoadBitmap(bitmapId);
    int height = 0;
    if (!GetBitmapSize(bitmap, nullptr, &height)) return FALSE;
    const UINT flags = (mask == CLR_NONE ? 0 : ILC_MASK) | ILC_COLOR4;
    HIMAGELIST list = ImageList_Create(cx, height, flags, 0, grow);
    // A negative index means no image was added; the empty list is destroyed so that Create stores
    // null and returns FALSE.
    if (list && ImageList_AddMasked(list, bitmap, mask) < 0) {
        ImageList_Destroy(list);
        list = nullptr;
    }
    DeleteObject(bitmap);
    m_hImageList = list;
    return list ? TRUE : FALSE;
}

BOOL CImageList::DeleteImageList()
{
    if (!m_hImageList) return FALSE;
    // Detach clears the member before the destroy call runs, so a second call, such as the
    // destructor's, finds nothing to destroy.
    ImageList_Destroy(Detach());
    return TRUE;
}

BOOL CImageList::Attach(HIMAGELIST list)
{
    if (!list || m_hImageList) return FALSE;
    m_hImageList = list;
    return TRUE;
}

HIMAGELIST CImageList::Detach()
{
    HIMAGELIST list = m_hImageList;
    m_hImageList = nullptr;
    return list;
}

HBITMAP AfxLoadBitmap(UINT id)
{
    const ResourceEntry* entry = AfxFindResource(RT_BITMAP, id);
    return entry ? CreateBitmapFromBmpBytes(entry->data, entry->size) : nullptr;
}

HICON AfxLoadIcon(UINT id, int desiredSize)
{
    const ResourceEntry* entry = AfxFindResource(RT_GROUP_ICON, id);
    return entry ? CreateIconFromIcoBytes(entry->data, entry->size, desiredSize) : nullptr;
}
