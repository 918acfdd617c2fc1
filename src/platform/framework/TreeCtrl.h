// CTreeCtrl: the framework's wrapper of a tree control window. It holds the window's handle and
// owns nothing; every call is one message to the control.
#pragma once

#include "platform/framework/String.h"
#include "platform/treectrl/CommCtrl.h"

class CTreeCtrl {
public:
    explicit CTreeCtrl(HWND window = nullptr) : m_hWnd(window) {}

    // The new item, or null when the control refuses it.
    HTREEITEM InsertItem(UINT mask, LPCWSTR text, int image, int selectedImage, UINT state, UINT stateMask, LPARAM data,
                         HTREEITEM parent, HTREEITEM insertAfter) const;
    BOOL SetItemData(HTREEITEM item, DWORD_PTR data) const;
    // The item's data word; 0 for an item that does not exist.
    DWORD_PTR GetItemData(HTREEITEM item) const;
    // Reads the item's whole label into `text`: one message for a short label, and for a longer
    // one a single further read into a buffer of its known length. FALSE, with
    // `text` empty, for an item that does not exist, a label longer than the control's text field
    // can carry (2^31 - 2 units), or when there is no memory for it.
    BOOL GetItemText(HTREEITEM item, CString& text) const;
    // The same; empty after any of those failures.
    CString GetItemText(HTREEITEM item) const;
    // The item's image and selected image; FALSE for an item that does not exist.
    BOOL GetItemImage(HTREEITEM item, int& image, int& selectedImage) const;
    UINT GetItemState(HTREEITEM item, UINT stateMask) const;
    // Null when there is no such item.
    HTREEITEM GetNextItem(HTREEITEM item, UINT code) const;
    HTREEITEM GetChildItem(HTREEITEM item) const { return GetNextItem(item, TVGN_CHILD); }
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXT); }
    HTREEITEM GetParentItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PARENT); }
    HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
    HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
    BOOL Expand(HTREEITEM item, UINT action) const;
    BOOL SelectItem(HTREEITEM item) const;
    BOOL DeleteItem(HTREEITEM item) const;
    BOOL DeleteAllItems() const { return DeleteItem(TVI_ROOT); }
    UINT GetCount() const;
    HIMAGELIST SetImageList(HIMAGELIST list, int kind) const;
    HIMAGELIST GetImageList(int kind) const;

    HWND m_hWnd;
};
