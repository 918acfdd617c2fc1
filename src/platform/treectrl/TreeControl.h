// The tree control behind a "SysTreeView32" window: the handler of its messages and the read
// access of a presentation backend. One object per window, made at WM_NCCREATE and destroyed
// after WM_NCDESTROY; find it from the window handle alone with TreeControlFromWindow, which
// keeps working when the window is subclassed.
//
// Rules the messages follow:
// - Handles stay valid until their item is deleted; a deleted item's handle is answered as
//   invalid forever and never names another item. Null, TVI_* values, stale and foreign handles
//   give null / FALSE.
// - TVM_DELETEITEM sends one TVN_DELETEITEMW per deleted item, children before their parents,
//   each while the item can still be read. TVI_ROOT or null deletes every item. WM_DESTROY does
//   the same, so every item is reported once before the window goes.
// - TVM_EXPAND: TVN_ITEMEXPANDINGW goes to the parent before the state changes; a non-zero
//   answer cancels. An item never expanded before (no TVIS_EXPANDEDONCE) always gets the
//   notification on TVE_EXPAND, with or without children, so its handler can fill it. After an
//   uncancelled expansion the item has TVIS_EXPANDEDONCE, and TVIS_EXPANDED plus a
//   TVN_ITEMEXPANDEDW when it then has a child (the result is TRUE; without a child FALSE).
//   A request that changes nothing sends nothing: expanding an expanded item that was expanded
//   once, or collapsing a collapsed one, gives TRUE; expanding a collapsed item that was
//   expanded once and has no child gives FALSE. Collapsing notifies alike and keeps the children.
// - TVM_SELECTITEM with TVGN_CARET (null clears) sends TVN_SELCHANGEDW when the caret moves.
//   Deleting the selected item clears the caret without a notification (the observer is told).
// - Re-entrance: inside TVN_DELETEITEMW inserts, deletes, expansions and selection changes give
//   null / FALSE; inside an expansion's notifications another TVM_EXPAND gives FALSE; inside
//   TVN_SELCHANGEDW another TVM_SELECTITEM gives FALSE. Nothing can recurse without bound.
// - Nothing is recursive in the depth of the tree.
// - An insert or a change of images fails (null / FALSE) when memory runs out, or when it would
//   need a 65537th different (image, selected image) pair while the tree has items.
#pragma once

#include "platform/treectrl/CommCtrl.h"
#include "platform/treectrl/TreeItemStore.h"
#include "platform/treectrl/TreeObserver.h"

#include <string_view>

class CTreeControl {
public:
    // `parent` and `id` are the creation's: notifications sent after the window record is gone
    // (while the window is destroyed) still reach the parent with them.
    CTreeControl(HWND window, HWND parent, int id);
    CTreeControl(const CTreeControl&) = delete;
    CTreeControl& operator=(const CTreeControl&) = delete;

    // The messages, one operation each; results as the message returns them.
    HTREEITEM InsertItem(const TVINSERTSTRUCTW* insert);
    BOOL DeleteItem(HTREEITEM item);
    BOOL Expand(HTREEITEM item, UINT action);
    HTREEITEM GetNextItem(HTREEITEM item, UINT relation) const;
    BOOL SelectItem(UINT relation, HTREEITEM item);
    BOOL GetItem(TVITEMW* item) const;
    BOOL SetItem(const TVITEMW* item);
    LRESULT GetItemTextLength(HTREEITEM item) const;
    UINT GetCount() const { return static_cast<UINT>(m_items.Count()); }
    HIMAGELIST SetImageList(int kind, HIMAGELIST imageList);
    HIMAGELIST GetImageList(int kind) const;

    // For the window procedure: brackets every message, so that batched reports go out when the
    // outermost one ends. LeaveMessage is true when the object must now be deleted.
    void EnterMessage() { ++m_messageDepth; }
    bool LeaveMessage();
    // For the window procedure at WM_NCDESTROY: deletes what is left and tells the observer.
    // Items that a deletion in progress still holds are deleted when the outermost message ends.
    void Orphan();

    // Attaches the one observer (null detaches); rows not reported yet count as reported.
    void SetObserver(ITreeObserver* observer);

    // Read access for a backend. It answers the tree as the observer has been told of it
    // (see TreeObserver.h); with no observer, the whole tree. `parent` null or TVI_ROOT: the top
    // level. Invalid handles give 0, -1, null or an empty label.
    int ChildCount(HTREEITEM parent) const;
    // Amortised constant time for any row, also of a parent with a million children.
    HTREEITEM ChildAt(HTREEITEM parent, int row) const;
    int RowOf(HTREEITEM item) const;
    // Null for a top-level item.
    HTREEITEM ParentOf(HTREEITEM item) const;
    bool IsItem(HTREEITEM item) const { return m_items.Resolve(item) != CTreeItemStore::kNone; }
    // Valid until the item's label changes or the item is deleted.
    std::u16string_view LabelOf(HTREEITEM item) const;
    int ImageOf(HTREEITEM item) const;
    int SelectedImageOf(HTREEITEM item) const;
    UINT StateOf(HTREEITEM item) const;
    bool HasChildren(HTREEITEM item) const { return ChildCount(item) > 0; }
    // TVS_HASBUTTONS is set, the item has a child, and for a top-level item TVS_LINESATROOT too.
    bool ShowsExpandButton(HTREEITEM item) const;
    HTREEITEM Selection() const { return m_items.HandleOf(m_caret); }
    HIMAGELIST ImageList() const { return m_imageList; }
    // The window's GWL_STYLE.
    DWORD Style() const;
    HWND Window() const { return m_window; }

private:
    using Slot = CTreeItemStore::Slot;

    // Null and TVI_ROOT name the invisible root; false for any other handle that is no item.
    bool ResolveParent(HTREEITEM parent, Slot& slot) const;
    bool IsPending(Slot slot) const { return (m_items.At(slot).flags & CTreeItemStore::kPending) != 0; }
    std::uint32_t ReportedChildCount(Slot parent) const;
    bool NoteInsert(Slot slot, Slot parent, Slot previous, bool append, int& row);
    void FlushPending();
    void ClearPendingFlags();
    void DeleteSubtree(Slot top, bool keepTop);
    LRESULT Notify(UINT code, UINT action, Slot oldSlot, Slot newSlot);
    void FillNotifyItem(TVITEMW& item, Slot slot) const;

    HWND m_window;
    HWND m_parent;
    int m_id;
    CTreeItemStore m_items;
    Slot m_caret = CTreeItemStore::kNone;
    HIMAGELIST m_imageList = nullptr;
    ITreeObserver* m_observer = nullptr;
    // Appended rows under m_pendingParent that the observer has not heard of: its last
    // m_pendingCount children (and everything below them) carry kPending.
    Slot m_pendingParent = CTreeItemStore::kRootSlot;
    std::uint32_t m_pendingCount = 0;
    int m_messageDepth = 0;
    int m_deleting = 0;
    bool m_expanding = false;
    bool m_selecting = false;
    bool m_orphaned = false;
};

// Attaches `observer` to the tree window (null detaches); FALSE when `tree` is no tree control.
BOOL SetTreeObserver(HWND tree, ITreeObserver* observer);
// The control of a tree window, or null for any other handle. Valid until WM_NCDESTROY.
const CTreeControl* TreeControlFromWindow(HWND tree);
