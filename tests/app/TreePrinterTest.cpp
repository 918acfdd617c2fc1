// The printer's walk over a control of its own: what it deletes, and when. The program's fill is
// not needed for that: the items are made beforehand, so each expansion only opens what is there.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/TreePrinter.h"
#include "platform/framework/TreeCtrl.h"
#include "platform/treectrl/CommCtrl.h"

namespace {

// A parent window with one tree: records each deleted item's data word, and how many items the
// tree holds when each item is expanded.
class PrintedTree {
public:
    PrintedTree()
    {
        InitTreeViewControl();
        static const bool registered = [] {
            const WNDCLASSW windowClass{0, &PrintedTree::ParentProcedure, u"PrintedTreeParent"};
            return RegisterClassW(&windowClass) != FALSE;
        }();
        EXPECT_TRUE(registered);
        m_parent = CreateWindowExW(0, u"PrintedTreeParent", u"", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                                   nullptr, this);
        m_tree = CreateWindowExW(0, WC_TREEVIEWW, u"", WS_CHILD | TVS_HASBUTTONS, 0, 0, 100, 100, m_parent,
                                 reinterpret_cast<HMENU>(static_cast<UINT_PTR>(7)), nullptr, nullptr);
    }
    ~PrintedTree() { DestroyWindow(m_parent); }
    PrintedTree(const PrintedTree&) = delete;
    PrintedTree& operator=(const PrintedTree&) = delete;

    HTREEITEM Insert(HTREEITEM parent, const char16_t* label, LPARAM data)
    {
        TVINSERTSTRUCTW insert{};
        insert.hParent = parent;
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT | TVIF_PARAM;
        insert.item.pszText = const_cast<LPWSTR>(label);
        insert.item.lParam = data;
        return reinterpret_cast<HTREEITEM>(SendMessageW(m_tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    }
    UINT Count() const { return static_cast<UINT>(SendMessageW(m_tree, TVM_GETCOUNT, 0, 0)); }
    std::string Print(HTREEITEM root, int depth)
    {
        std::FILE* out = std::tmpfile();
        EXPECT_NE(out, nullptr);
        const CTreePrinter::Outcome outcome = CTreePrinter(CTreeCtrl(m_tree), depth, out).PrintAndConsume(root);
        EXPECT_EQ(outcome, CTreePrinter::Outcome::Written);
        std::string text(static_cast<std::size_t>(std::ftell(out)), '\0');
        std::rewind(out);
        EXPECT_EQ(std::fread(text.data(), 1, text.size(), out), text.size());
        std::fclose(out);
        return text;
    }

    std::vector<LPARAM> deleted;
    // (data word of the item expanded, items in the tree then)
    std::vector<std::pair<LPARAM, UINT>> expansions;

private:
    static LRESULT ParentProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<PrintedTree*>(GetWindowLongPtrW(window, GWL_USERDATA));
        if (message == WM_NOTIFY && self) {
            const auto& notification = *reinterpret_cast<const NMTREEVIEWW*>(lParam);
            if (notification.hdr.code == TVN_DELETEITEMW) self->deleted.push_back(notification.itemOld.lParam);
            if (notification.hdr.code == TVN_ITEMEXPANDINGW)
                self->expansions.emplace_back(notification.itemNew.lParam, self->Count());
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    HWND m_parent = nullptr;
    HWND m_tree = nullptr;
};

}  // namespace

// r
//   1 leaf
//   2 entered (with 21, 22)
//   3 leaf
//   4 entered (with 41)
TEST(TreePrinter, DeletesEachItemOnceChildrenFirstAndAnEnteredSubtreeBeforeItsNextSiblingOpens)
{
    PrintedTree tree;
    HTREEITEM root = tree.Insert(TVI_ROOT, u"r", 100);
    tree.Insert(root, u"one", 1);
    HTREEITEM two = tree.Insert(root, u"two", 2);
    tree.Insert(two, u"two-one", 21);
    tree.Insert(two, u"two-two", 22);
    tree.Insert(root, u"three", 3);
    HTREEITEM four = tree.Insert(root, u"four", 4);
    tree.Insert(four, u"four-one", 41);

    EXPECT_EQ(tree.Print(root, -1),
              "0 r\n  0 one\n  0 two\n    0 two-one\n    0 two-two\n  0 three\n  0 four\n    0 four-one\n");
    EXPECT_EQ(tree.Count(), 0u);
    // Every item once, each after its children; the leaves go with their parent.
    EXPECT_EQ(tree.deleted, (std::vector<LPARAM>{21, 22, 2, 41, 4, 1, 3, 100}));
    // When "four" opens, "two" and its children are gone already.
    ASSERT_EQ(tree.expansions.size(), 3u);
    EXPECT_EQ(tree.expansions[2], (std::pair<LPARAM, UINT>{4, 5}));
}

TEST(TreePrinter, ADepthLimitLeavesTheLevelBelowForItsParentToDelete)
{
    PrintedTree tree;
    HTREEITEM root = tree.Insert(TVI_ROOT, u"r", 100);
    HTREEITEM one = tree.Insert(root, u"one", 1);
    tree.Insert(one, u"one-one", 11);
    tree.Insert(root, u"two", 2);

    EXPECT_EQ(tree.Print(root, 1), "0 r\n  0 one\n  0 two\n");
    EXPECT_EQ(tree.Count(), 0u);
    EXPECT_EQ(tree.deleted, (std::vector<LPARAM>{11, 1, 2, 100}));
    // Only the root is expanded: "one" lies at the limit.
    ASSERT_EQ(tree.expansions.size(), 1u);
    EXPECT_EQ(tree.expansions[0].first, 100);
}
