// A parent window with one tree control child, as the program's frame would hold it: records
// every notification the tree sends and lets a test answer or act inside one.
#pragma once

#include "platform/treectrl/CommCtrl.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

struct TreeNotification {
    UINT code = 0;
    UINT action = 0;
    HTREEITEM oldItem = nullptr;
    HTREEITEM newItem = nullptr;
    LPARAM data = 0;  // itemOld's for TVN_DELETEITEMW, otherwise itemNew's
    UINT state = 0;   // itemNew's state as sent
};

// The codes of the notifications, in order.
std::vector<UINT> Codes(const std::vector<TreeNotification>& notifications);
// The data words of the TVN_DELETEITEMW notifications, in order.
std::vector<LPARAM> DeletedData(const std::vector<TreeNotification>& notifications);

class CSysTreeView;
// Whether the control's random access agrees with `children`, the parent's children in order:
// ChildAt(parent, row) gives the child at each row, RowOf gives the row back, and ChildCount is
// their number. A failure names the first row that differs.
testing::AssertionResult RowsAgree(const CSysTreeView& control, HTREEITEM parent,
                                   const std::vector<HTREEITEM>& children);

class CTreeTestWindow {
public:
    static constexpr int kTreeId = 42;
    static constexpr DWORD kTreeStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES |
                                        TVS_LINESATROOT | TVS_SHOWSELALWAYS;

    CTreeTestWindow();
    ~CTreeTestWindow();
    CTreeTestWindow(const CTreeTestWindow&) = delete;
    CTreeTestWindow& operator=(const CTreeTestWindow&) = delete;

    HWND Parent() const { return m_parent; }
    HWND Tree() const { return m_tree; }

    // TVM_INSERTITEMW with text, image as both images, and the data word.
    HTREEITEM Insert(HTREEITEM parent, const char16_t* label, LPARAM data = 1, HTREEITEM after = TVI_LAST,
                     int image = 1) const;
    BOOL Delete(HTREEITEM item) const;
    BOOL Expand(HTREEITEM item, UINT action) const;
    BOOL Select(HTREEITEM item) const;
    HTREEITEM Next(HTREEITEM item, UINT relation) const;
    UINT Count() const;
    // The item's fields by TVM_GETITEMW with every mask bit, the text only when `label` is given
    // (then written there); for an invalid item the fields read stay zero and the label empty.
    TVITEMW Get(HTREEITEM item, std::u16string* label = nullptr) const;
    std::u16string Label(HTREEITEM item) const;
    UINT State(HTREEITEM item) const;
    // The item's children walked from the first by TVGN_CHILD and TVGN_NEXT; empty when it has none.
    std::vector<HTREEITEM> Children(HTREEITEM parent) const;
    // The item's children walked from the last (found by TVGN_NEXT) back by TVGN_PREVIOUS.
    std::vector<HTREEITEM> ChildrenBackwards(HTREEITEM parent) const;
    // The labels of Children(parent), joined by spaces.
    std::string ChildLabels(HTREEITEM parent) const;

    // What the parent has received, in order; and a hook run inside each notification whose
    // result is sent back (0 when no hook is set).
    std::vector<TreeNotification> notifications;
    bool recordNotifications = true;  // off for trees of a million items
    std::function<LRESULT(const NMTREEVIEWW&)> onNotify;

private:
    static LRESULT ParentProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_parent = nullptr;
    HWND m_tree = nullptr;
};
