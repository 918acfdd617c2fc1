/*
 * Creates a parent window with one tree control in it and drives the tree purely by sending it
 * window messages. What the tree reports comes back as WM_NOTIFY to ParentProcedure, which finds
 * the owning object through the window's user data, records the notification and then lets the
 * test's hook choose the reply. The reading methods build on each other: lists and labels of
 * children come from single steps with Next and from Get. The free functions at the end reduce a
 * recorded list to one column, or compare the control's row lookup with a list of children.
 */
#include "platform/treectrl/TreeTestWindow.h"

#include "platform/treectrl/TreeControl.h"

#include "platform/win/Unicode.h"

#include <gtest/gtest.h>

CTreeTestWindow::CTreeTestWindow()
{
    InitTreeViewControl();
    // A window class name can be registered only once per process, so the static makes the first
    // object register it and later objects reuse the result.
    static const bool registered = [] {
        const WNDCLASSW windowClass{0, &CTreeTestWindow::ParentProcedure, u"TreeTestParent"};
        return RegisterClassW(&windowClass) != FALSE;
    }();
    EXPECT_TRUE(registered);
    // The last argument reaches ParentProcedure in WM_NCCREATE, so the object is attached to the
    // window before the tree exists and can send anything.
    m_parent = CreateWindowExW(0, u"TreeTestParent", u"", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                               this);
    // For a child window the menu argument carries the control's id, which comes back in each
    // WM_NOTIFY and is checked there.
    m_tree = CreateWindowExW(0, WC_TREEVIEWW, u"", kTreeStyle, 0, 0, 100, 100, m_parent,
                             reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kTreeId)), nullptr, nullptr);
    EXPECT_NE(m_tree, nullptr);
}

CTreeTestWindow::~CTreeTestWindow()
{
    // Destroying the parent destroys the tree too, and its items can still send notifications
    // then. The hook is dropped first because it may refer to locals of a test that has ended;
    // recording can go on, as the members outlive this body.
    onNotify = nullptr;
    DestroyWindow(m_parent);
}

LRESULT CTreeTestWindow::ParentProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    // Null for a message that arrives before WM_NCCREATE has stored the pointer; such messages
    // take the default path.
    auto* self = reinterpret_cast<CTreeTestWindow*>(GetWindowLongPtrW(window, GWL_USERDATA));
    if (message == WM_NOTIFY && self) {
        const auto& notification = *reinterpret_cast<const NMTREEVIEWW*>(lParam);
        EXPECT_EQ(wParam, static_cast<WPARAM>(kTreeId));
        EXPECT_EQ(notification.hdr.idFrom, static_cast<UINT_PTR>(kTreeId));
        // m_tree is set only once CreateWindowExW has returned, so a notification sent during the
        // tree's creation would fail here.
        EXPECT_EQ(notification.hdr.hwndFrom, self->m_tree);
        const bool deleting = notification.hdr.code == TVN_DELETEITEMW;
        // Recording comes before the hook, so a hook finds its own notification last in the list,
        // and any that its actions cause follow it in order.
        if (self->recordNotifications)
            self->notifications.push_back(
                {notification.hdr.code, notification.action, notification.itemOld.hItem, notification.itemNew.hItem,
                 deleting ? notification.itemOld.lParam : notification.itemNew.lParam, notification.itemNew.state});
        // The result goes back to the tree as its answer: a nonzero one to TVN_SELCHANGINGW, for
        // example, refuses the new selection.
        return self->onNotify ? self->onNotify(notification) : 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HTREEITEM CTreeTestWindow::Insert(HTREEITEM parent, const char16_t* label, LPARAM data, HTREEITEM after,
                                  int image) const
{
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    insert.hInsertAfter = after;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    // The field is not const because the same structure also serves for reading text; an insertion
    // only reads the label.
    insert.item.pszText = const_cast<LPWSTR>(label);
    insert.item.iImage = image;
    insert.item.iSelectedImage = image;
    insert.item.lParam = data;
    return reinterpret_cast<HTREEITEM>(SendMessageW(m_tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

BOOL CTreeTestWindow::Delete(HTREEITEM item) const
{
    return static_cast<BOOL>(SendMessageW(m_tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item)));
}

BOOL CTreeTestWindow::Expand(HTREEITEM item, UINT action) const
{
    return static_cast<BOOL>(SendMessageW(m_tree, TVM_EXPAND, action, reinterpret_cast<LPARAM>(item)));
}

BOOL CTreeTestWindow::Select(HTREEITEM item) const
{
    return static_cast<BOOL>(SendMessageW(m_tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)));
}

HTREEITEM CTreeTestWindow::Next(HTREEITEM item, UINT relation) const
{
    return reinterpret_cast<HTREEITEM>(SendMessageW(m_tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
}

UINT CTreeTestWindow::Count() const { return static_cast<UINT>(SendMessageW(m_tree, TVM_GETCOUNT, 0, 0)); }

TVITEMW CTreeTestWindow::Get(HTREEITEM item, std::u16string* label) const
{
    TVITEMW fields{};
    fields.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_STATE | TVIF_CHILDREN;
    fields.hItem = item;
    fields.stateMask = 0xFFFF;
    // Room for the longest label a test writes; only a call that wants the label pays for it.
    std::vector<WCHAR> buffer;
    if (label) {
        buffer.assign(1 << 18, 0);
        fields.mask |= TVIF_TEXT;
        fields.pszText = buffer.data();
        fields.cchTextMax = static_cast<int>(buffer.size());
    }
    const BOOL result = static_cast<BOOL>(SendMessageW(m_tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&fields)));
    if (label) *label = result ? std::u16string(buffer.data()) : std::u16string();
    // The buffer ends with this call, so the returned structure must not keep a pointer into it.
    fields.pszText = nullptr;
    return fields;
}

std::u16string CTreeTestWindow::Label(HTREEITEM item) const
{
    std::u16string label;
    Get(item, &label);
    return label;
}

UINT CTreeTestWindow::State(HTREEITEM item) const { return Get(item).state; }

std::vector<HTREEITEM> CTreeTestWindow::Children(HTREEITEM parent) const
{
    std::vector<HTREEITEM> children;
    for (HTREEITEM child = Next(parent, TVGN_CHILD); child; child = Next(child, TVGN_NEXT)) children.push_back(child);
    return children;
}

// Finds the last child by the forward links, then returns by the backward ones. For an intact tree
// the result is Children reversed, so comparing the two checks both directions of the links.
std::vector<HTREEITEM> CTreeTestWindow::ChildrenBackwards(HTREEITEM parent) const
{
    std::vector<HTREEITEM> children;
    HTREEITEM last = Next(parent, TVGN_CHILD);
    if (!last) return children;
    while (HTREEITEM next = Next(last, TVGN_NEXT)) last = next;
    for (HTREEITEM child = last; child; child = Next(child, TVGN_PREVIOUS)) children.push_back(child);
    return children;
}

std::string CTreeTestWindow::ChildLabels(HTREEITEM parent) const
{
    std::string labels;
    for (HTREEITEM child : Children(parent)) {
        if (!labels.empty()) labels += ' ';
        labels += Utf16ToUtf8(Label(child));
    }
    return labels;
}

std::vector<UINT> Codes(const std::vector<TreeNotification>& notifications)
{
    std::vector<UINT> codes;
    for (const TreeNotification& notification : notifications) codes.push_back(notification.code);
    return codes;
}

std::vector<LPARAM> DeletedData(const std::vector<TreeNotification>& notifications)
{
    std::vector<LPARAM> data;
    for (const TreeNotification& notification : notifications)
        if (notification.code == TVN_DELETEITEMW) data.push_back(notification.data);
    return data;
}

testing::AssertionResult RowsAgree(const CSysTreeView& control, HTREEITEM parent,
                                   const std::vector<HTREEITEM>& children)
{
    for (int row = 0; row < static_cast<int>(children.size()); ++row) {
        if (const HTREEITEM atRow = control.ChildAt(parent, row); atRow != children[row])
            return testing::AssertionFailure()
                   << "row " << row << ": ChildAt gives " << atRow << ", the child there is " << children[row];
        if (const int rowOf = control.RowOf(children[row]); rowOf != row)
            return testing::AssertionFailure() << "row " << row << ": RowOf gives " << rowOf;
    }
    // Checked last, this catches children the control counts beyond the given list. For an empty
    // list it is the only check, and the count must be 0.
    if (const int count = control.ChildCount(parent); count != static_cast<int>(children.size()))
        return testing::AssertionFailure() << "ChildCount gives " << count << " for " << children.size() << " children";
    return testing::AssertionSuccess();
}
