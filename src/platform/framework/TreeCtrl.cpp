/*
 * Turns each call into a message to the window in m_hWnd, packing the arguments into the message's
 * parameters or an item structure and casting the reply back. The tree's state lives in the
 * control, which is why even methods that change the tree are const. Messages are sent, not
 * posted, so the control has handled one before the call returns. Item structures start zeroed,
 * and their mask names the fields that count.
 */
#include "platform/framework/TreeCtrl.h"

#include <iterator>
#include <limits>
#include <new>
#include <string>

HTREEITEM CTreeCtrl::InsertItem(UINT mask, LPCWSTR text, int image, int selectedImage, UINT state, UINT stateMask,
                                LPARAM data, HTREEITEM parent, HTREEITEM insertAfter) const
{
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    insert.hInsertAfter = insertAfter;
    // The mask decides which of the values below the control takes; one whose bit is missing is
    // ignored.
    insert.item.mask = mask;
    // The field is not const because the same structure also serves to read text into a buffer.
    insert.item.pszText = const_cast<LPWSTR>(text);
    insert.item.iImage = image;
    insert.item.iSelectedImage = selectedImage;
    insert.item.state = state;
    insert.item.stateMask = stateMask;
    insert.item.lParam = data;
    return reinterpret_cast<HTREEITEM>(SendMessageW(m_hWnd, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data) const
{
    TVITEMW fields{};
    fields.mask = TVIF_PARAM;
    fields.hItem = item;
    fields.lParam = static_cast<LPARAM>(data);
    return static_cast<BOOL>(SendMessageW(m_hWnd, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&fields)));
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const
{
    TVITEMW fields{};
    fields.mask = TVIF_PARAM;
    fields.hItem = item;
    // An item whose data word is 0 gives the same result as a missing one, so 0 alone does not
    // tell them apart.
    if (!SendMessageW(m_hWnd, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&fields))) return 0;
    return static_cast<DWORD_PTR>(fields.lParam);
}

BOOL CTreeCtrl::GetItemText(HTREEITEM item, CString& text) const
{
    text.Empty();
    // Nearly every label fits a buffer on the stack, read with one message; only one that fills
    // it is asked for its length and read again, once, into a buffer of that size.
    WCHAR stackBuffer[256];
    TVITEMW fields{};
    fields.mask = TVIF_TEXT;
    fields.hItem = item;
    fields.pszText = stackBuffer;
    fields.cchTextMax = static_cast<int>(std::size(stackBuffer));
    // Makes the buffer a valid empty string, so the length taken below finds a terminator even if
    // the control writes nothing.
    stackBuffer[0] = u'\0';
    if (!SendMessageW(m_hWnd, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&fields))) return FALSE;
    const std::size_t shown = std::char_traits<WCHAR>::length(stackBuffer);
    // A label of 254 units passes here. One of 255 fills the buffer with its null, and so looks
    // the same as a longer label that was cut; it takes the second read.
    if (shown + 1 < std::size(stackBuffer)) {
        text = CString(std::u16string_view(stackBuffer, shown));
        return TRUE;
    }
    const LRESULT length = SendMessageW(m_hWnd, TVM_GETITEMTEXTLENGTHW, 0, reinterpret_cast<LPARAM>(item));
    // The text field's size is an int that counts the terminating null too.
    if (length < 0 || length >= std::numeric_limits<int>::max()) return FALSE;
    std::u16string label;
    try {
        // One unit more than the label, for the null the control writes: 300 units need 301.
        label.resize(static_cast<std::size_t>(length) + 1);
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    // Only the buffer and its size change; the mask and item set for the first read still hold.
    fields.pszText = label.data();
    fields.cchTextMax = static_cast<int>(label.size());
    if (!SendMessageW(m_hWnd, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&fields))) return FALSE;
    // Drops the terminating null, which would otherwise count as part of the string's length.
    label.resize(static_cast<std::size_t>(length));
    text = CString(std::move(label));
    return TRUE;
}

CString CTreeCtrl::GetItemText(HTREEITEM item) const
{
    CString text;
    // The result can be dropped because a failed read leaves `text` empty.
    GetItemText(item, text);
    return text;
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selectedImage) const
{
    TVITEMW fields{};
    fields.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    fields.hItem = item;
    // On failure both references keep the values the caller had in them.
    if (!SendMessageW(m_hWnd, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&fields))) return FALSE;
    image = fields.iImage;
    selectedImage = fields.iSelectedImage;
    return TRUE;
}

UINT CTreeCtrl::GetItemState(HTREEITEM item, UINT stateMask) const
{
    TVITEMW fields{};
    fields.mask = TVIF_STATE;
    fields.hItem = item;
    fields.stateMask = stateMask;
    if (!SendMessageW(m_hWnd, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&fields))) return 0;
    // Cuts off any bits the caller did not ask for. A result of 0 means either that none of them
    // is set or that the item could not be read.
    return fields.state & stateMask;
}

HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM item, UINT code) const
{
    return reinterpret_cast<HTREEITEM>(SendMessageW(m_hWnd, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
}

BOOL CTreeCtrl::Expand(HTREEITEM item, UINT action) const
{
    return static_cast<BOOL>(SendMessageW(m_hWnd, TVM_EXPAND, action, reinterpret_cast<LPARAM>(item)));
}

BOOL CTreeCtrl::SelectItem(HTREEITEM item) const
{
    // TVGN_CARET makes the item the selected one; a null item clears the selection.
    return static_cast<BOOL>(SendMessageW(m_hWnd, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)));
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM item) const
{
    // The item's children go with it, and TVI_ROOT, as DeleteAllItems passes it, empties the tree.
    return static_cast<BOOL>(SendMessageW(m_hWnd, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item)));
}

UINT CTreeCtrl::GetCount() const { return static_cast<UINT>(SendMessageW(m_hWnd, TVM_GETCOUNT, 0, 0)); }

HIMAGELIST CTreeCtrl::SetImageList(HIMAGELIST list, int kind) const
{
    // The reply is the list that was set before, or null if there was none.
    return reinterpret_cast<HIMAGELIST>(
        SendMessageW(m_hWnd, TVM_SETIMAGELIST, static_cast<WPARAM>(kind), reinterpret_cast<LPARAM>(list)));
}

HIMAGELIST CTreeCtrl::GetImageList(int kind) const
{
    return reinterpret_cast<HIMAGELIST>(SendMessageW(m_hWnd, TVM_GETIMAGELIST, static_cast<WPARAM>(kind), 0));
}
