// CSysTreeView: the tree control behind a "SysTreeView32" window (the framework's CTreeCtrl
// wraps its handle): the handler of its messages and the read access of a presentation backend.
// One object per window, made at WM_NCCREATE and destroyed after WM_NCDESTROY; find it from the
// window handle alone with TreeControlFromWindow, which keeps working when the window is
// subclassed.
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
// - A placeholder (an empty leaf inserted as the first child of an item without children, with
//   that item's images, state 0 and data word 0) is kept without a record of its own until
//   something needs it as a full item: a child or a first sibling inserted, a change by
//   TVM_SETITEMW, expansion or selection of it, a change of its parent's images. Nothing in the
//   answers shows the difference; only memory does.
#pragma once

#include "platform/treectrl/CommCtrl.h"
#include "platform/treectrl/TreeItemStore.h"
#include "platform/treectrl/TreeObserver.h"

#include <string_view>
#include <vector>

class CSysTreeView {
public:
    // `parent` and `id` are the creation's: notifications sent after the window record is gone
    // (while the window is destroyed) still reach the parent with them.
    CSysTreeView(HWND window, HWND parent, int id);
    CSysTreeView(const CSysTreeView&) = delete;
    CSysTreeView& operator=(const CSysTreeView&) = delete;

    // The messages, one operation each; results as the message returns them.
    HTREEITEM InsertItem(const TVINSERTSTRUCTW* insert);
    BOOL DeleteItem(HTREEITEM item);
    BOOL Expand(HTREEITEM item, UINT action);
    HTREEITEM GetNextItem(HTREEITEM item, UINT relation) const;
    BOOL SelectItem(UINT relation, HTREEITEM item);
    BOOL GetItem(TVITEMW* item) const;
    BOOL SetItem(const TVITEMW* item);
    LRESULT GetItemTextLength(HTREEITEM item) const;
    UINT GetCount() const { return static_cast<UINT>(m_items.Count() + m_items.PlaceholderCount()); }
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
    // The first child and the next sibling as the observer has been told of them: null past the
    // last reported one. A backend walks a level in order with them, without a row index.
    HTREEITEM FirstChildOf(HTREEITEM parent) const;
    HTREEITEM NextSiblingOf(HTREEITEM item) const;
    // What a walk does after an item: goes on with its next sibling, into its children, or stops.
    enum class WalkStep { Over, Into, Stop };
    // Walks every item the observer has been told of in pre-order, without recursion: calls
    // `visit(item, key, state, depth, row)` for each (depth 0 for the top level, row among its
    // parent's children; key as KeyOf), which answers a WalkStep. The tree must not change during
    // the walk. Costs time in the items visited alone; may throw std::bad_alloc.
    template <typename Visit>
    void WalkReported(Visit&& visit) const;
    // Calls `visit(child, hasChildren)` for each child of `parent` the observer has been told of,
    // in order (hasChildren as HasChildren(child)); nothing for an invalid parent. The tree must
    // not change during the walk. Costs time in the children alone, without a handle check each.
    template <typename Visit>
    void ForEachReportedChild(HTREEITEM parent, Visit&& visit) const;
    int RowOf(HTREEITEM item) const;
    // True for an item the observer has been told of, the same as RowOf(item) >= 0 without
    // finding the row.
    bool IsReported(HTREEITEM item) const;
    // Null for a top-level item.
    HTREEITEM ParentOf(HTREEITEM item) const;
    bool IsItem(HTREEITEM item) const
    {
        return m_items.Resolve(item) != CTreeItemStore::kNone ||
               m_items.PlaceholderParent(item) != CTreeItemStore::kNone;
    }
    // Valid until the item's label changes or the item is deleted.
    std::u16string_view LabelOf(HTREEITEM item) const;
    int ImageOf(HTREEITEM item) const;
    int SelectedImageOf(HTREEITEM item) const;
    UINT StateOf(HTREEITEM item) const;
    bool HasChildren(HTREEITEM item) const { return ChildCount(item) > 0; }
    // TVS_HASBUTTONS is set, the item has a child, and for a top-level item TVS_LINESATROOT too.
    bool ShowsExpandButton(HTREEITEM item) const;
    HTREEITEM Selection() const { return m_items.HandleOf(m_caret); }
    // A number for each live item, below KeyLimit(), that no other live item has; 0 for what is
    // no item. A deleted item's number goes to a later item. For a backend that keeps a little
    // per item in an array.
    std::uint32_t KeyOf(HTREEITEM item) const;
    std::uint32_t KeyLimit() const { return m_items.KeyLimit(); }
    HIMAGELIST ImageList() const { return m_imageList; }
    // The window's GWL_STYLE.
    DWORD Style() const;
    HWND Window() const { return m_window; }

private:
    using Slot = CTreeItemStore::Slot;

    // Null and TVI_ROOT name the invisible root; false for any other handle that is no item.
    bool ResolveParent(HTREEITEM parent, Slot& slot) const;
    bool IsPending(Slot slot) const { return (m_items.At(slot).flags & CTreeItemStore::kPending) != 0; }
    // Whether the placeholder without a record under `parent` is not reported yet: the first
    // child, it is when its parent is, or when the range not reported yet is every child.
    bool IsPlaceholderPending(Slot parent) const
    {
        return IsPending(parent) || (parent == m_pendingParent && m_pendingCount == m_items.ChildrenOf(parent));
    }
    std::uint32_t ReportedChildCount(Slot parent) const;
    // The row of a record among its parent's children, a placeholder without a record counted.
    std::uint32_t RowOfSlot(Slot slot) const;
    // The record of the placeholder under `parent`, made now, pending as the placeholder was;
    // kNone when memory runs out.
    Slot RealisePlaceholder(Slot parent);
    HTREEITEM InsertPlaceholder(Slot parent);
    // Sends the placeholder's TVN_DELETEITEMW and deletes it, inside a deletion (m_deleting).
    void DropPlaceholder(Slot parent);
    bool NoteInsert(Slot parent, Slot previous, bool append, int& row, bool& pending);
    void FlushPending();
    void ClearPendingFlags();
    void DeleteSubtree(Slot top, bool keepTop);
    // `oldPlaceholderOf`, when not kNone, makes itemOld that parent's placeholder without a record.
    LRESULT Notify(UINT code, UINT action, Slot oldSlot, Slot newSlot, Slot oldPlaceholderOf = CTreeItemStore::kNone);
    // The fields a notification carries of the item in `slot`; all zero for kNone.
    void FillNotifyItem(TVITEMW& item, Slot slot) const;
    void FillPlaceholderItem(TVITEMW& item, Slot parent) const;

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

// The reads a backend makes several times per item, inline.
inline bool CSysTreeView::ResolveParent(HTREEITEM parent, Slot& slot) const
{
    if (!parent || parent == TVI_ROOT) {
        slot = CTreeItemStore::kRootSlot;
        return true;
    }
    slot = m_items.Resolve(parent);
    return slot != CTreeItemStore::kNone;
}

inline std::uint32_t CSysTreeView::ReportedChildCount(Slot parent) const
{
    if (parent != CTreeItemStore::kRootSlot && IsPending(parent)) return 0;
    const std::uint32_t count = m_items.ChildrenOf(parent);
    return parent == m_pendingParent ? count - m_pendingCount : count;
}

inline int CSysTreeView::ChildCount(HTREEITEM parent) const
{
    Slot slot = CTreeItemStore::kRootSlot;
    return ResolveParent(parent, slot) ? static_cast<int>(ReportedChildCount(slot)) : 0;
}

inline HTREEITEM CSysTreeView::FirstChildOf(HTREEITEM parent) const
{
    Slot slot = CTreeItemStore::kRootSlot;
    if (!ResolveParent(parent, slot) || ReportedChildCount(slot) == 0) return nullptr;
    if (m_items.HasPlaceholder(slot)) return m_items.PlaceholderHandle(slot);
    return m_items.HandleOf(m_items.At(slot).firstChild);
}

inline HTREEITEM CSysTreeView::NextSiblingOf(HTREEITEM item) const
{
    // The rows not reported yet are the last ones of their parent, so the walk stops at the first.
    const Slot slot = m_items.Resolve(item);
    Slot next = CTreeItemStore::kNone;
    if (slot != CTreeItemStore::kNone) {
        if (IsPending(slot)) return nullptr;
        next = m_items.Next(slot);
    } else {
        // A placeholder without a record comes before its parent's first record.
        const Slot parent = m_items.PlaceholderParent(item);
        if (parent == CTreeItemStore::kNone || IsPlaceholderPending(parent)) return nullptr;
        next = m_items.At(parent).firstChild;
    }
    return next == CTreeItemStore::kNone || IsPending(next) ? nullptr : m_items.HandleOf(next);
}

inline HTREEITEM CSysTreeView::ParentOf(HTREEITEM item) const
{
    const Slot slot = m_items.Resolve(item);
    if (slot == CTreeItemStore::kNone) return m_items.HandleOf(m_items.PlaceholderParent(item));
    return m_items.HandleOf(m_items.At(slot).parent);
}

inline UINT CSysTreeView::StateOf(HTREEITEM item) const
{
    const Slot slot = m_items.Resolve(item);
    return slot == CTreeItemStore::kNone ? 0 : m_items.At(slot).state;
}

inline bool CSysTreeView::IsReported(HTREEITEM item) const
{
    const Slot slot = m_items.Resolve(item);
    if (slot != CTreeItemStore::kNone) return !IsPending(slot);
    const Slot parent = m_items.PlaceholderParent(item);
    return parent != CTreeItemStore::kNone && !IsPlaceholderPending(parent);
}

inline std::uint32_t CSysTreeView::KeyOf(HTREEITEM item) const
{
    const Slot slot = m_items.Resolve(item);
    if (slot != CTreeItemStore::kNone) return m_items.KeyOf(slot);
    const Slot parent = m_items.PlaceholderParent(item);
    return parent == CTreeItemStore::kNone ? 0 : CTreeItemStore::PlaceholderKey(parent);
}

template <typename Visit>
void CSysTreeView::ForEachReportedChild(HTREEITEM parent, Visit&& visit) const
{
    Slot slot = CTreeItemStore::kRootSlot;
    if (!ResolveParent(parent, slot) || ReportedChildCount(slot) == 0) return;
    // A placeholder without a record is the first row, so reported when any row is.
    if (m_items.HasPlaceholder(slot)) visit(m_items.PlaceholderHandle(slot), false);
    // The rows not reported yet are the last ones of their parent: the level ends at the first.
    for (Slot child = m_items.At(slot).firstChild; child != CTreeItemStore::kNone && !IsPending(child);
         child = m_items.Next(child))
        visit(m_items.HandleOf(child), ReportedChildCount(child) > 0);
}

template <typename Visit>
void CSysTreeView::WalkReported(Visit&& visit) const
{
    using Store = CTreeItemStore;
    // The rows not reported yet are the last ones of their parent: a level ends at the first.
    auto reported = [this](Slot slot) { return slot != Store::kNone && !IsPending(slot) ? slot : Store::kNone; };
    // The row of each item the walk is inside of.
    std::vector<std::uint32_t> rows;
    Slot slot = reported(m_items.At(Store::kRootSlot).firstChild);
    // Not kNone while the walk is at this item's placeholder without a record (`slot` unused).
    Slot holder = Store::kNone;
    std::uint32_t row = 0;
    while (slot != Store::kNone || holder != Store::kNone) {
        const auto depth = static_cast<std::uint32_t>(rows.size());
        if (holder != Store::kNone) {
            // A leaf, the first row: on to its parent's first record, or back to the parent.
            if (visit(m_items.PlaceholderHandle(holder), Store::PlaceholderKey(holder), UINT{0}, depth, row) ==
                WalkStep::Stop)
                return;
            slot = reported(m_items.At(holder).firstChild);
            if (slot != Store::kNone) {
                holder = Store::kNone;
                ++row;
                continue;
            }
            slot = holder;
            holder = Store::kNone;
            row = rows.back();
            rows.pop_back();
        } else {
            const Store::Record& record = m_items.At(slot);
            const WalkStep step = visit(m_items.HandleOf(slot), m_items.KeyOf(slot), UINT{record.state}, depth, row);
            if (step == WalkStep::Stop) return;
            if (step == WalkStep::Into) {
                // The placeholder is pending only when every child is.
                if (m_items.HasPlaceholder(slot) && !IsPlaceholderPending(slot)) {
                    rows.push_back(row);
                    holder = slot;
                    row = 0;
                    continue;
                }
                if (reported(record.firstChild) != Store::kNone) {
                    rows.push_back(row);
                    slot = record.firstChild;
                    row = 0;
                    continue;
                }
            }
        }
        // On to the next sibling, or that of the nearest ancestor that has one.
        while (reported(m_items.Next(slot)) == Store::kNone) {
            if (rows.empty()) return;
            slot = m_items.At(slot).parent;
            row = rows.back();
            rows.pop_back();
        }
        slot = m_items.Next(slot);
        ++row;
    }
}

// Every kInsertsPerTick items that the tree controls of the process make, the one listener hears
// of it, right after the insert: a presentation backend keeps its window painting with it while
// a handler fills a level of a great many items. It is called on the thread that inserts, never
// inside a report to an observer, and must not send the control a message. Null removes it.
inline constexpr unsigned kInsertsPerTick = 1024;
using TreeInsertListener = void (*)(void* context);
void SetTreeInsertListener(TreeInsertListener listener, void* context);

// Attaches `observer` to the tree window (null detaches); FALSE when `tree` is no tree control.
BOOL SetTreeObserver(HWND tree, ITreeObserver* observer);
// The control of a tree window, or null for any other handle. Valid until WM_NCDESTROY.
const CSysTreeView* TreeControlFromWindow(HWND tree);
