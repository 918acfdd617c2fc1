/*
 * Runs a tree control on top of an item store: it inserts, deletes, expands, selects and edits
 * items, tells the parent window through WM_NOTIFY and an optional observer through direct calls.
 * An empty first child may exist as a placeholder without a record, so a handle that does not
 * resolve to a slot is tried as a placeholder, which gets a record once it needs one. Appended
 * items are gathered as one pending range, which FlushPending reports before other changes to rows
 * the observer knows. Handlers can call back in, so flags for running deletions, expansions and
 * selections turn nested calls away.
 */
#include "platform/treectrl/TreeControl.h"

#include <algorithm>

namespace {

constexpr UINT kNotifyItemMask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
// TVIS_SELECTED follows the caret and is not set by callers.
constexpr UINT kSettableStates = 0xFFFFu & ~TVIS_SELECTED;

// Shared by all tree controls of the process, the counter included, so a tick can be made up of
// inserts into several trees.
TreeInsertListener g_insertListener = nullptr;
void* g_insertContext = nullptr;
unsigned g_insertsSinceTick = 0;

}  // namespace

void SetTreeInsertListener(TreeInsertListener listener, void* context)
{
    g_insertListener = listener;
    g_insertContext = listener ? context : nullptr;
    // A new listener waits for a full kInsertsPerTick inserts before its first call.
    g_insertsSinceTick = 0;
}

// Parent and id are kept because Notify still needs them when the window can no longer be asked.
CSysTreeView::CSysTreeView(HWND window, HWND parent, int id) : m_window(window), m_parent(parent), m_id(id) {}

// Settles parent and position first, then chooses between a placeholder and a full record, and
// links the record only when its fields are set. Until then the new slot hangs nowhere, so a
// failure needs no more than Free. Refused while a deletion walks the tree, since its handlers run
// in the middle of that walk.
HTREEITEM CSysTreeView::InsertItem(const TVINSERTSTRUCTW* insert)
{
    if (!insert || m_deleting) return nullptr;
    Slot parent = CTreeItemStore::kRootSlot;
    if (!ResolveParent(insert->hParent, parent)) {
        // A child for a placeholder without a record: the placeholder needs one first.
        const Slot holder = m_items.PlaceholderParent(insert->hParent);
        if (holder == CTreeItemStore::kNone) return nullptr;
        parent = RealisePlaceholder(holder);
        if (parent == CTreeItemStore::kNone) return nullptr;
    }

    // kNone stands for "before the first record". It stays so for TVI_FIRST, and also for an
    // insert right after a placeholder, which is ahead of all records anyway.
    Slot previous = CTreeItemStore::kNone;
    if (insert->hInsertAfter == TVI_LAST) {
        previous = m_items.LastChild(parent);
    } else if (insert->hInsertAfter == TVI_FIRST) {
        // Before a placeholder without a record, which then needs one.
        if (m_items.HasPlaceholder(parent) && RealisePlaceholder(parent) == CTreeItemStore::kNone) return nullptr;
    } else {
        previous = m_items.Resolve(insert->hInsertAfter);
        if (previous == CTreeItemStore::kNone) {
            // Right after a placeholder without a record: before its parent's first record.
            const Slot holder = m_items.PlaceholderParent(insert->hInsertAfter);
            if (holder == CTreeItemStore::kNone || holder != parent) return nullptr;
        } else if (m_items.At(previous).parent != parent) {
            return nullptr;
        }
    }

    const TVITEMW& fields = insert->item;
    std::u16string_view label;
    if ((fields.mask & TVIF_TEXT) && fields.pszText) {
        // Text supplied by callback is not supported: the insert fails rather than storing the
        // marker as a label.
        if (fields.pszText == LPSTR_TEXTCALLBACKW) return nullptr;
        label = fields.pszText;
    }
    // A missing image counts as 0, not as the parent's. Under a parent with images 3 and 3, an
    // empty item that names no images therefore differs from its parent and gets a record.
    const int image = (fields.mask & TVIF_IMAGE) ? fields.iImage : 0;
    const int selectedImage = (fields.mask & TVIF_SELECTEDIMAGE) ? fields.iSelectedImage : 0;
    // A placeholder has nowhere to keep values of its own, so it is used only when the label is
    // empty, data and settable state are 0 and both images equal the parent's.
    if (label.empty() && m_items.CanAddPlaceholder(parent) && !((fields.mask & TVIF_PARAM) && fields.lParam != 0) &&
        !((fields.mask & TVIF_STATE) && (fields.state & fields.stateMask & kSettableStates) != 0) &&
        image == m_items.ImageOf(parent) && selectedImage == m_items.SelectedImageOf(parent))
        return InsertPlaceholder(parent);

    const Slot slot = m_items.Allocate(label);
    if (slot == CTreeItemStore::kNone) return nullptr;

    if ((fields.mask & (TVIF_IMAGE | TVIF_SELECTEDIMAGE)) && !m_items.SetImages(slot, image, selectedImage)) {
        m_items.Free(slot);
        return nullptr;
    }
    CTreeItemStore::Record& record = m_items.At(slot);
    if ((fields.mask & TVIF_PARAM) && !m_items.SetData(slot, fields.lParam)) {
        m_items.Free(slot);
        return nullptr;
    }
    if (fields.mask & TVIF_STATE)
        record.state = static_cast<std::uint16_t>(fields.state & fields.stateMask & kSettableStates);

    // Also true for TVI_FIRST under a parent without records, where both sides are kNone.
    const bool append = previous == m_items.LastChild(parent);
    int row = 0;
    bool pending = false;
    // Must come before Link: the observer hears of the insert while the old rows still stand, and
    // a flush inside NoteInsert works out its range from the child count, which must not include
    // the new item yet.
    const bool reportAfter = m_observer && NoteInsert(parent, previous, append, row, pending);
    if (pending) record.flags |= CTreeItemStore::kPending;
    m_items.Link(slot, parent, previous);
    if (reportAfter) m_observer->OnItemsInserted(m_items.HandleOf(parent), row, 1);
    const HTREEITEM handle = m_items.HandleOf(slot);
    // Comes last, when the item is linked and its handle read, so the listener finds a complete
    // tree.
    if (g_insertListener && ++g_insertsSinceTick >= kInsertsPerTick) {
        g_insertsSinceTick = 0;
        g_insertListener(g_insertContext);
    }
    return handle;
}

HTREEITEM CSysTreeView::InsertPlaceholder(Slot parent)
{
    // Appended to an item without children, so never reported at once; its being pending is
    // read from the range not reported yet (IsPlaceholderPending).
    int row = 0;
    bool pending = false;
    // The result can be ignored: with append true, NoteInsert returns false on every path. It runs
    // before AddPlaceholder so that a flush does not count the new child.
    if (m_observer) NoteInsert(parent, CTreeItemStore::kNone, true, row, pending);
    m_items.AddPlaceholder(parent);
    if (g_insertListener && ++g_insertsSinceTick >= kInsertsPerTick) {
        g_insertsSinceTick = 0;
        g_insertListener(g_insertContext);
    }
    return m_items.PlaceholderHandle(parent);
}

// Gives the placeholder a record, or returns kNone if that fails. Whether it is pending has to be
// asked first, while it is still a placeholder; afterwards the flag on the record carries that
// answer.
CTreeItemStore::Slot CSysTreeView::RealisePlaceholder(Slot parent)
{
    const bool pending = m_observer && IsPlaceholderPending(parent);
    const Slot slot = m_items.RealisePlaceholder(parent);
    if (slot != CTreeItemStore::kNone && pending) m_items.At(slot).flags |= CTreeItemStore::kPending;
    return slot;
}

// The store numbers records only, while the observer's rows count the placeholder too. With a
// placeholder present, the first record has store row 0 and reported row 1.
std::uint32_t CSysTreeView::RowOfSlot(Slot slot) const
{
    return m_items.RowOf(slot) + (m_items.HasPlaceholder(m_items.At(slot).parent) ? 1u : 0u);
}

// Decides how the observer learns of an insert that is about to happen. True means it was told at
// `row` and the caller must call OnItemsInserted after linking; false with `pending` set means a
// later flush covers it. Three appends to one parent set the count to 1, 2 and 3 and end in a
// single report of 3 rows.
bool CSysTreeView::NoteInsert(Slot parent, Slot previous, bool append, int& row, bool& pending)
{
    // Below a row the observer has not heard of, or appended to the gathered range: it comes
    // with that range.
    if (parent != CTreeItemStore::kRootSlot && IsPending(parent)) {
        pending = true;
        return false;
    }
    if (append && m_pendingCount > 0 && m_pendingParent == parent) {
        pending = true;
        ++m_pendingCount;
        return false;
    }
    // The observer must know the gathered rows before it gets another row number or another
    // parent's range starts.
    FlushPending();
    if (append) {
        pending = true;
        m_pendingParent = parent;
        m_pendingCount = 1;
        return false;
    }
    // Kept before `previous` (kNone) only by a placeholder without a record.
    row = previous == CTreeItemStore::kNone ? (m_items.HasPlaceholder(parent) ? 1 : 0)
                                            : static_cast<int>(RowOfSlot(previous)) + 1;
    m_observer->OnItemsInserting(m_items.HandleOf(parent), row, 1);
    return true;
}

void CSysTreeView::FlushPending()
{
    if (!m_observer || m_pendingCount == 0) return;
    const HTREEITEM parent = m_items.HandleOf(m_pendingParent);
    const auto count = static_cast<int>(m_pendingCount);
    // The range is the tail of the parent's children, because an insert elsewhere among them
    // flushes first. With 8 children and 3 pending, it starts at row 5.
    const int first = static_cast<int>(m_items.ChildrenOf(m_pendingParent) - m_pendingCount);
    m_observer->OnItemsInserting(parent, first, count);
    // Cleared between the two calls: during OnItemsInserting, RowOf still gives -1 for the new
    // rows, and in OnItemsInserted they can be looked up.
    ClearPendingFlags();
    m_observer->OnItemsInserted(parent, first, count);
}

void CSysTreeView::ClearPendingFlags()
{
    if (m_pendingCount == 0) return;
    // A placeholder without a record in the range carries no flag.
    const std::uint32_t records = std::min(m_pendingCount, m_items.RecordCount(m_pendingParent));
    Slot child = m_items.LastChild(m_pendingParent);
    // Steps back from the last child to the first pending record. If 3 rows are pending and one is
    // a placeholder, there are 2 records and so one step back.
    for (std::uint32_t steps = 1; steps < records; ++steps) child = m_items.Previous(child);
    for (; records > 0 && child != CTreeItemStore::kNone; child = m_items.Next(child)) {
        // Items inserted below a pending row carry the flag as well, so each whole subtree is
        // cleared.
        for (Slot slot = child; slot != CTreeItemStore::kNone; slot = m_items.NextInSubtree(slot, child))
            m_items.At(slot).flags &= static_cast<std::uint8_t>(~CTreeItemStore::kPending);
    }
    m_pendingCount = 0;
}

BOOL CSysTreeView::DeleteItem(HTREEITEM item)
{
    if (m_deleting) return FALSE;
    // Null and TVI_ROOT both mean the whole tree; the root slot itself stays.
    if (!item || item == TVI_ROOT) {
        DeleteSubtree(CTreeItemStore::kRootSlot, true);
        return TRUE;
    }
    const Slot slot = m_items.Resolve(item);
    if (slot != CTreeItemStore::kNone) {
        DeleteSubtree(slot, false);
        return TRUE;
    }
    const Slot holder = m_items.PlaceholderParent(item);
    if (holder == CTreeItemStore::kNone) return FALSE;
    // Row 0 of its parent, reported as any item is.
    const bool reported = m_observer && !IsPlaceholderPending(holder);
    if (reported) {
        FlushPending();
        m_observer->OnItemsRemoving(m_items.HandleOf(holder), 0, 1);
    }
    // While this is above 0, calls from the delete handler to insert, delete, expand or select are
    // refused. SetItem still works, which DropPlaceholder allows for.
    ++m_deleting;
    DropPlaceholder(holder);
    --m_deleting;
    // Asked again because the handler may have destroyed the window, and Orphan then clears
    // m_observer.
    if (reported && m_observer) m_observer->OnItemsRemoved(m_items.HandleOf(holder), 0, 1);
    return TRUE;
}

void CSysTreeView::DropPlaceholder(Slot parent)
{
    // The count must drop only if the placeholder is itself a row of the pending range. One below
    // a pending row is pending too, but was never counted.
    const bool pending = parent == m_pendingParent && m_pendingCount > 0 && IsPlaceholderPending(parent);
    // Taken before the notification: it goes on naming the item if the handler turns it into a
    // record, and is then the way to find that record.
    const HTREEITEM handle = m_items.PlaceholderHandle(parent);
    Notify(TVN_DELETEITEMW, 0, CTreeItemStore::kNone, CTreeItemStore::kNone, parent);
    if (pending) --m_pendingCount;
    if (m_items.HasPlaceholder(parent)) {
        m_items.RemovePlaceholder(parent);
        return;
    }
    // The handler made it a full item (by TVM_SETITEMW): that record goes without a second report.
    const Slot slot = m_items.Resolve(handle);
    m_items.Unlink(slot);
    m_items.Free(slot);
}

// Deletes `top` with everything below it, or with keepTop only what is below. The observer gets
// one report for the whole subtree, the parent window one TVN_DELETEITEMW per item.
void CSysTreeView::DeleteSubtree(Slot top, bool keepTop)
{
    HTREEITEM reportParent = nullptr;
    int reportRow = 0;
    int reportCount = 0;
    // A pending item was never reported, so its removal is not either; the walk lowers the pending
    // count instead.
    if (m_observer && (keepTop || !IsPending(top))) {
        // Flushed first, so that the row and count taken next agree with what the observer has
        // been told.
        FlushPending();
        if (keepTop) {
            reportParent = m_items.HandleOf(top);
            reportCount = static_cast<int>(m_items.ChildrenOf(top));
        } else {
            reportParent = m_items.HandleOf(m_items.At(top).parent);
            reportRow = static_cast<int>(RowOfSlot(top));
            reportCount = 1;
        }
        if (reportCount > 0) m_observer->OnItemsRemoving(reportParent, reportRow, reportCount);
    }

    // Children before parents, by walking down to a leaf, deleting it and climbing back: each
    // item is reached once from above and once from its last child, with no stack.
    const HTREEITEM caret = m_items.HandleOf(m_caret);
    bool caretLost = false;
    ++m_deleting;
    Slot current = top;
    for (;;) {
        // A placeholder without a record is the first child, so it goes first.
        if (m_items.HasPlaceholder(current)) DropPlaceholder(current);
        const CTreeItemStore::Record& record = m_items.At(current);
        if (record.firstChild != CTreeItemStore::kNone) {
            current = record.firstChild;
            continue;
        }
        if (current == top && keepTop) break;
        // Sent while the item is still linked, so the handler can read it. Its children are
        // already gone.
        Notify(TVN_DELETEITEMW, 0, current, CTreeItemStore::kNone);
        // Read before Free gives up the record; it is the way back up.
        const Slot parent = record.parent;
        if (IsPending(current) && parent == m_pendingParent) --m_pendingCount;
        if (current == m_caret) {
            m_caret = CTreeItemStore::kNone;
            caretLost = true;
        }
        m_items.Unlink(current);
        m_items.Free(current);
        if (current == top) break;
        current = parent;
    }
    --m_deleting;

    if (reportCount > 0 && m_observer) m_observer->OnItemsRemoved(reportParent, reportRow, reportCount);
    // Follows the removal report. Only the observer hears that the caret was lost; no
    // TVN_SELCHANGEDW is sent for it.
    if (caretLost && m_observer) {
        FlushPending();
        m_observer->OnSelectionChanged(caret, nullptr);
    }
}

// Expands or collapses in two steps: TVN_ITEMEXPANDINGW, which the parent can refuse or use to
// insert children, then the state change and TVN_ITEMEXPANDEDW. An item already in the wanted
// state returns TRUE without notifications, except that one marked expanded but never expanded
// through here still goes through them.
BOOL CSysTreeView::Expand(HTREEITEM item, UINT action)
{
    if (m_deleting || m_expanding) return FALSE;
    Slot slot = m_items.Resolve(item);
    if (slot == CTreeItemStore::kNone) {
        const Slot holder = m_items.PlaceholderParent(item);
        if (holder == CTreeItemStore::kNone) return FALSE;
        slot = RealisePlaceholder(holder);
        if (slot == CTreeItemStore::kNone) return FALSE;
    }
    const UINT state = m_items.At(slot).state;
    const bool expanded = (state & TVIS_EXPANDED) != 0;
    const bool expandedOnce = (state & TVIS_EXPANDEDONCE) != 0;
    // Resolved before notifying, so handlers see TVE_EXPAND or TVE_COLLAPSE, not TVE_TOGGLE.
    if (action == TVE_TOGGLE) action = expanded ? TVE_COLLAPSE : TVE_EXPAND;
    if (action == TVE_EXPAND) {
        if (expandedOnce && expanded) return TRUE;
        // The parent had its chance to supply children at an earlier expansion, so it is not asked
        // again.
        if (expandedOnce && m_items.ChildrenOf(slot) == 0) return FALSE;
    } else if (action == TVE_COLLAPSE) {
        if (!expanded) return TRUE;
    } else {
        return FALSE;
    }

    // Keeps a handler from starting another expansion inside this one.
    m_expanding = true;
    const LRESULT refused = Notify(TVN_ITEMEXPANDINGW, action, CTreeItemStore::kNone, slot);
    m_expanding = false;
    // The handler may have deleted the item, or destroyed the whole window.
    slot = m_items.Resolve(item);
    if (slot == CTreeItemStore::kNone || refused != 0) return FALSE;

    CTreeItemStore::Record& record = m_items.At(slot);
    const bool expanding = action == TVE_EXPAND;
    if (expanding) {
        // Set even when there are still no children: this call returns FALSE, and the next one
        // stops at the check above without a notification. A refusal returns earlier and leaves
        // the bit unset, so the parent is asked again next time.
        record.state |= TVIS_EXPANDEDONCE;
        if (m_items.ChildrenOf(slot) == 0) return FALSE;
    }
    // Compared with the state after the handler ran, as it may have set TVIS_EXPANDED itself.
    const bool changed = ((record.state & TVIS_EXPANDED) != 0) != expanding;
    if (expanding) record.state |= TVIS_EXPANDED;
    else record.state &= static_cast<std::uint16_t>(~TVIS_EXPANDED);
    if (changed && m_observer) {
        // Children the handler has just inserted must reach the observer before it hears that
        // their parent is open.
        FlushPending();
        m_observer->OnItemExpandedChanged(item, expanding);
    }
    m_expanding = true;
    Notify(TVN_ITEMEXPANDEDW, action, CTreeItemStore::kNone, slot);
    m_expanding = false;
    return TRUE;
}

// Presents a placeholder as the first child, ahead of the records: TVGN_CHILD returns it,
// TVGN_NEXT from it gives the first record, and TVGN_PREVIOUS from that record leads back to it.
HTREEITEM CSysTreeView::GetNextItem(HTREEITEM item, UINT relation) const
{
    if (relation == TVGN_ROOT) return m_items.HandleOf(m_items.At(CTreeItemStore::kRootSlot).firstChild);
    if (relation == TVGN_CARET) return m_items.HandleOf(m_caret);
    if (relation == TVGN_CHILD) {
        Slot parent = CTreeItemStore::kRootSlot;
        if (!ResolveParent(item, parent)) return nullptr;
        if (m_items.HasPlaceholder(parent)) return m_items.PlaceholderHandle(parent);
        return m_items.HandleOf(m_items.At(parent).firstChild);
    }
    const Slot slot = m_items.Resolve(item);
    if (slot == CTreeItemStore::kNone) {
        // A placeholder without a record: the first child, before its parent's first record.
        const Slot holder = m_items.PlaceholderParent(item);
        if (holder == CTreeItemStore::kNone) return nullptr;
        switch (relation) {
        case TVGN_NEXT: return m_items.HandleOf(m_items.At(holder).firstChild);
        case TVGN_PARENT: return m_items.HandleOf(holder);
        default: return nullptr;
        }
    }
    const CTreeItemStore::Record& record = m_items.At(slot);
    switch (relation) {
    case TVGN_NEXT: return m_items.HandleOf(m_items.Next(slot));
    case TVGN_PREVIOUS: {
        const Slot previous = m_items.Previous(slot);
        if (previous == CTreeItemStore::kNone && m_items.HasPlaceholder(record.parent))
            return m_items.PlaceholderHandle(record.parent);
        return m_items.HandleOf(previous);
    }
    case TVGN_PARENT: return m_items.HandleOf(record.parent);
    default: return nullptr;
    }
}

// Moves the caret, or clears it for a null item. TVIS_SELECTED and m_caret change together, before
// anybody is told, so neither the observer nor the parent can refuse. Choosing the current caret
// again succeeds silently.
BOOL CSysTreeView::SelectItem(UINT relation, HTREEITEM item)
{
    if (relation != TVGN_CARET || m_deleting || m_selecting) return FALSE;
    Slot slot = CTreeItemStore::kNone;
    if (item) {
        slot = m_items.Resolve(item);
        if (slot == CTreeItemStore::kNone) {
            const Slot holder = m_items.PlaceholderParent(item);
            if (holder == CTreeItemStore::kNone) return FALSE;
            slot = RealisePlaceholder(holder);
            if (slot == CTreeItemStore::kNone) return FALSE;
        }
    }
    if (slot == m_caret) return TRUE;
    const Slot previous = m_caret;
    if (previous != CTreeItemStore::kNone) m_items.At(previous).state &= static_cast<std::uint16_t>(~TVIS_SELECTED);
    if (slot != CTreeItemStore::kNone) m_items.At(slot).state |= TVIS_SELECTED;
    m_caret = slot;
    if (m_observer) {
        FlushPending();
        m_observer->OnSelectionChanged(m_items.HandleOf(previous), m_items.HandleOf(slot));
    }
    // A handler that selects another item from within TVN_SELCHANGEDW gets FALSE.
    m_selecting = true;
    Notify(TVN_SELCHANGEDW, TVC_UNKNOWN, previous, slot);
    m_selecting = false;
    return TRUE;
}

BOOL CSysTreeView::GetItem(TVITEMW* item) const
{
    if (!item) return FALSE;
    const Slot slot = m_items.Resolve(item->hItem);
    if (slot == CTreeItemStore::kNone) {
        // A placeholder without a record: empty, its parent's images, all else 0.
        const Slot holder = m_items.PlaceholderParent(item->hItem);
        if (holder == CTreeItemStore::kNone) return FALSE;
        if ((item->mask & TVIF_TEXT) && item->pszText && item->cchTextMax > 0) item->pszText[0] = u'\0';
        if (item->mask & TVIF_IMAGE) item->iImage = m_items.ImageOf(holder);
        if (item->mask & TVIF_SELECTEDIMAGE) item->iSelectedImage = m_items.SelectedImageOf(holder);
        if (item->mask & TVIF_PARAM) item->lParam = 0;
        if (item->mask & TVIF_STATE) item->state = 0;
        if (item->mask & TVIF_CHILDREN) item->cChildren = 0;
        return TRUE;
    }
    const CTreeItemStore::Record& record = m_items.At(slot);
    if ((item->mask & TVIF_TEXT) && item->pszText && item->cchTextMax > 0) {
        const std::u16string_view label = m_items.LabelOf(slot);
        // cchTextMax includes the terminator: with 5, a label of 7 characters is cut to 4 and a
        // null.
        const std::size_t length = std::min<std::size_t>(label.size(), static_cast<std::size_t>(item->cchTextMax) - 1);
        std::copy_n(label.data(), length, item->pszText);
        item->pszText[length] = u'\0';
    }
    if (item->mask & TVIF_IMAGE) item->iImage = m_items.ImageOf(slot);
    if (item->mask & TVIF_SELECTEDIMAGE) item->iSelectedImage = m_items.SelectedImageOf(slot);
    if (item->mask & TVIF_PARAM) item->lParam = m_items.DataOf(slot);
    if (item->mask & TVIF_STATE) item->state = record.state & item->stateMask;
    if (item->mask & TVIF_CHILDREN) item->cChildren = m_items.ChildrenOf(slot) > 0 ? 1 : 0;
    return TRUE;
}

LRESULT CSysTreeView::GetItemTextLength(HTREEITEM item) const
{
    const Slot slot = m_items.Resolve(item);
    if (slot != CTreeItemStore::kNone) return static_cast<LRESULT>(m_items.LabelOf(slot).size());
    // 0 for a placeholder, whose text is empty, and -1 for a handle that names nothing.
    return m_items.PlaceholderParent(item) != CTreeItemStore::kNone ? 0 : -1;
}

// Changes only the fields named in the mask. The observer is told once at the end, and only if
// label, images or state really differ; a new data word alone is stored without a report.
BOOL CSysTreeView::SetItem(const TVITEMW* item)
{
    if (!item) return FALSE;
    Slot slot = m_items.Resolve(item->hItem);
    if (slot == CTreeItemStore::kNone) {
        const Slot holder = m_items.PlaceholderParent(item->hItem);
        if (holder == CTreeItemStore::kNone) return FALSE;
        if ((item->mask & TVIF_TEXT) && item->pszText == LPSTR_TEXTCALLBACKW) return FALSE;
        // What changes nothing (as the data word 0 a program sets once more) keeps it without a
        // record.
        const bool changes = ((item->mask & TVIF_TEXT) && item->pszText && item->pszText[0] != u'\0') ||
                             ((item->mask & TVIF_IMAGE) && item->iImage != m_items.ImageOf(holder)) ||
                             ((item->mask & TVIF_SELECTEDIMAGE) &&
                              item->iSelectedImage != m_items.SelectedImageOf(holder)) ||
                             ((item->mask & TVIF_PARAM) && item->lParam != 0) ||
                             ((item->mask & TVIF_STATE) && (item->state & item->stateMask & kSettableStates) != 0);
        if (!changes) return TRUE;
        slot = RealisePlaceholder(holder);
        if (slot == CTreeItemStore::kNone) return FALSE;
    }
    CTreeItemStore::Record& record = m_items.At(slot);
    bool changed = false;
    if (item->mask & TVIF_TEXT) {
        if (item->pszText == LPSTR_TEXTCALLBACKW) return FALSE;
        // For an item with a record, null text clears the label. For a placeholder it counted as
        // no change above.
        const std::u16string_view label = item->pszText ? std::u16string_view(item->pszText) : std::u16string_view();
        if (label != m_items.LabelOf(slot)) {
            if (!m_items.SetLabel(slot, label)) return FALSE;
            changed = true;
        }
    }
    // An image left out of the mask keeps its present value, as SetImages takes both together.
    const int image = (item->mask & TVIF_IMAGE) ? item->iImage : m_items.ImageOf(slot);
    const int selectedImage = (item->mask & TVIF_SELECTEDIMAGE) ? item->iSelectedImage : m_items.SelectedImageOf(slot);
    if (image != m_items.ImageOf(slot) || selectedImage != m_items.SelectedImageOf(slot)) {
        // A placeholder without a record shows its parent's images, so it keeps the old ones.
        if (m_items.HasPlaceholder(slot) && RealisePlaceholder(slot) == CTreeItemStore::kNone) return FALSE;
        if (!m_items.SetImages(slot, image, selectedImage)) return FALSE;
        changed = true;
    }
    if ((item->mask & TVIF_PARAM) && !m_items.SetData(slot, item->lParam)) return FALSE;
    bool expandedChanged = false;
    if (item->mask & TVIF_STATE) {
        const UINT mask = item->stateMask & kSettableStates;
        // With state 0x0022 (expanded, selected), a new state of 0x0010 and a stateMask of 0x0032,
        // the usable mask is 0x0030 and the result 0x0012: bold set, expanded cleared, selected
        // untouched.
        const auto state = static_cast<std::uint16_t>((record.state & ~mask) | (item->state & mask));
        expandedChanged = ((state ^ record.state) & TVIS_EXPANDED) != 0;
        changed = changed || state != record.state;
        record.state = state;
    }
    // A pending item needs no change report, since its row has not been announced yet. During a
    // deletion nothing is reported from here.
    if (m_observer && !m_deleting && !IsPending(slot)) {
        if (changed || expandedChanged) FlushPending();
        const HTREEITEM handle = m_items.HandleOf(slot);
        if (changed) m_observer->OnItemChanged(handle);
        if (expandedChanged) m_observer->OnItemExpandedChanged(handle, (record.state & TVIS_EXPANDED) != 0);
    }
    return TRUE;
}

HIMAGELIST CSysTreeView::SetImageList(int kind, HIMAGELIST imageList)
{
    if (kind != TVSIL_NORMAL) return nullptr;
    // Handed back to the caller, since the control never destroys a list.
    const HIMAGELIST previous = m_imageList;
    m_imageList = imageList;
    if (previous != imageList && m_observer) {
        FlushPending();
        m_observer->OnImageListChanged(imageList);
    }
    return previous;
}

HIMAGELIST CSysTreeView::GetImageList(int kind) const { return kind == TVSIL_NORMAL ? m_imageList : nullptr; }

bool CSysTreeView::LeaveMessage()
{
    // Only the outermost message goes on; deeper ones may still have callers working on the tree.
    // True means that the window is gone and no message is running any more.
    if (--m_messageDepth > 0) return false;
    if (m_orphaned) {
        // The window went while a deletion walked the tree: what that walk left is reported now.
        if (m_items.Count() > 0) DeleteSubtree(CTreeItemStore::kRootSlot, true);
        return true;
    }
    FlushPending();
    return false;
}

void CSysTreeView::Orphan()
{
    // A deletion already under way stands on slots that must not be freed beneath it, so the rest
    // is left to LeaveMessage.
    if (!m_deleting) DeleteSubtree(CTreeItemStore::kRootSlot, true);
    if (m_observer) {
        FlushPending();
        ITreeObserver* observer = m_observer;
        // Cleared before the last call, so nothing done during it is reported to the observer
        // again.
        m_observer = nullptr;
        observer->OnControlDestroyed();
    }
    m_orphaned = true;
}

void CSysTreeView::SetObserver(ITreeObserver* observer)
{
    // Drops the pending range without a report. A new observer gets no account of the items
    // already there.
    ClearPendingFlags();
    m_observer = observer;
}

// Sends one WM_NOTIFY to the parent and returns its answer, which only Expand uses. SendMessageW
// returns after the handler has run, and that handler may have edited the tree or destroyed the
// window, so callers must check again whatever they still rely on.
LRESULT CSysTreeView::Notify(UINT code, UINT action, Slot oldSlot, Slot newSlot, Slot oldPlaceholderOf)
{
    const bool live = IsWindow(m_window) != FALSE;
    // Once the window is no longer live, the parent and id from construction stand in, so delete
    // notifications still arrive.
    const HWND parent = live ? GetParent(m_window) : m_parent;
    if (!parent) return 0;
    // Field by field: zeroing the whole structure at once compiles to a string store, whose start
    // costs more than the rest of a notification.
    NMTREEVIEWW notification;
    notification.hdr.hwndFrom = m_window;
    notification.hdr.idFrom = static_cast<UINT_PTR>(live ? GetDlgCtrlID(m_window) : m_id);
    notification.hdr.code = code;
    notification.action = action;
    if (oldPlaceholderOf != CTreeItemStore::kNone) FillPlaceholderItem(notification.itemOld, oldPlaceholderOf);
    else FillNotifyItem(notification.itemOld, oldSlot);
    FillNotifyItem(notification.itemNew, newSlot);
    notification.ptDrag = POINT{};
    return SendMessageW(parent, WM_NOTIFY, notification.hdr.idFrom, reinterpret_cast<LPARAM>(&notification));
}

void CSysTreeView::FillNotifyItem(TVITEMW& item, Slot slot) const
{
    item = TVITEMW{};
    // No item is sent as all zeros, with mask 0. The label is never sent: the mask has no
    // TVIF_TEXT and pszText stays null.
    if (slot == CTreeItemStore::kNone) return;
    const CTreeItemStore::Record& record = m_items.At(slot);
    item.mask = kNotifyItemMask;
    item.hItem = m_items.HandleOf(slot);
    item.state = record.state;
    item.stateMask = 0xFFFF;
    item.iImage = m_items.ImageOf(slot);
    item.iSelectedImage = m_items.SelectedImageOf(slot);
    item.lParam = m_items.DataOf(slot);
}

void CSysTreeView::FillPlaceholderItem(TVITEMW& item, Slot parent) const
{
    // Leaves state and lParam at 0, which is what a placeholder has by definition.
    item = TVITEMW{};
    item.mask = kNotifyItemMask;
    item.hItem = m_items.PlaceholderHandle(parent);
    item.stateMask = 0xFFFF;
    item.iImage = m_items.ImageOf(parent);
    item.iSelectedImage = m_items.SelectedImageOf(parent);
}

HTREEITEM CSysTreeView::ChildAt(HTREEITEM parent, int row) const
{
    Slot slot = CTreeItemStore::kRootSlot;
    // Bounded by the reported children, so the observer cannot reach pending rows.
    if (!ResolveParent(parent, slot) || row < 0 || static_cast<std::uint32_t>(row) >= ReportedChildCount(slot))
        return nullptr;
    if (m_items.HasPlaceholder(slot)) {
        if (row == 0) return m_items.PlaceholderHandle(slot);
        // From reported row to store row: with a placeholder, row 3 is the store's row 2.
        --row;
    }
    return m_items.HandleOf(m_items.ChildAt(slot, static_cast<std::uint32_t>(row)));
}

int CSysTreeView::RowOf(HTREEITEM item) const
{
    const Slot slot = m_items.Resolve(item);
    if (slot == CTreeItemStore::kNone) {
        const Slot holder = m_items.PlaceholderParent(item);
        // A placeholder is row 0 once reported; pending and unknown items give -1.
        return holder == CTreeItemStore::kNone || IsPlaceholderPending(holder) ? -1 : 0;
    }
    if (IsPending(slot)) return -1;
    return static_cast<int>(RowOfSlot(slot));
}

std::u16string_view CSysTreeView::LabelOf(HTREEITEM item) const
{
    const Slot slot = m_items.Resolve(item);
    return slot == CTreeItemStore::kNone ? std::u16string_view() : m_items.LabelOf(slot);
}

int CSysTreeView::ImageOf(HTREEITEM item) const
{
    Slot slot = m_items.Resolve(item);
    // A placeholder shows its parent's images, so the parent's slot answers for it.
    if (slot == CTreeItemStore::kNone) slot = m_items.PlaceholderParent(item);
    return slot == CTreeItemStore::kNone ? 0 : m_items.ImageOf(slot);
}

int CSysTreeView::SelectedImageOf(HTREEITEM item) const
{
    Slot slot = m_items.Resolve(item);
    if (slot == CTreeItemStore::kNone) slot = m_items.PlaceholderParent(item);
    return slot == CTreeItemStore::kNone ? 0 : m_items.SelectedImageOf(slot);
}

bool CSysTreeView::ShowsExpandButton(HTREEITEM item) const
{
    const DWORD style = Style();
    if (!(style & TVS_HASBUTTONS) || !IsItem(item) || !HasChildren(item)) return false;
    // Top-level items have no parent handle and show a button only with TVS_LINESATROOT.
    return ParentOf(item) != nullptr || (style & TVS_LINESATROOT) != 0;
}

// Read from the window each time, so a style change takes effect without being passed on.
DWORD CSysTreeView::Style() const { return static_cast<DWORD>(GetWindowLongPtrW(m_window, GWL_STYLE)); }
