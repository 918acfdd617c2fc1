// Trees of a million items: wide and deep. Nothing may recurse in the depth of the tree.
#include "platform/treectrl/TreeControl.h"
#include "platform/treectrl/TreeTestWindow.h"

#include <gtest/gtest.h>

namespace {

// The tests fill data words with numbers up to this value, so count, row and order can all be
// checked against it by arithmetic.
constexpr int kMillion = 1000000;

// Keeps a running count and the data words at both ends of the deletion order, so a million
// deletions need three numbers instead of a list.
struct DeleteCounter {
    long count = 0;
    LPARAM first = 0;
    LPARAM last = 0;
};

void CountDeletes(CTreeTestWindow& window, DeleteCounter& counter)
{
    window.recordNotifications = false;
    window.onNotify = [&counter](const NMTREEVIEWW& notification) {
        if (notification.hdr.code == TVN_DELETEITEMW) {
            // The old count is tested, so this branch runs for the first deletion and first keeps
            // its value afterwards.
            if (counter.count++ == 0) counter.first = notification.itemOld.lParam;
            counter.last = notification.itemOld.lParam;
        }
        return LRESULT{0};
    };
}

TEST(TreeControl_Large, AMillionChildrenInsertedAndDeleted)
{
    CTreeTestWindow window;
    DeleteCounter counter;
    CountDeletes(window, counter);
    const HTREEITEM parent = window.Insert(TVI_ROOT, u"parent", -1);
    // Data words follow insertion order, so row r holds r + 1: row 765432 below must give 765433.
    // The parent's -1 cannot be confused with a child.
    for (int i = 1; i <= kMillion; ++i) ASSERT_NE(window.Insert(parent, u"item", i), nullptr);
    EXPECT_EQ(window.Count(), static_cast<UINT>(kMillion + 1));
    const CSysTreeView* control = TreeControlFromWindow(window.Tree());
    EXPECT_EQ(window.Get(control->ChildAt(parent, 765432)).lParam, 765433);

    EXPECT_TRUE(window.Delete(parent));
    EXPECT_EQ(counter.count, kMillion + 1);
    EXPECT_EQ(counter.first, 1);
    EXPECT_EQ(counter.last, -1) << "the parent after its children";
    EXPECT_EQ(window.Count(), 0u);

    // The freed slots serve the next million.
    for (int i = 1; i <= kMillion; ++i) window.Insert(TVI_ROOT, u"again", i);
    EXPECT_EQ(window.Count(), static_cast<UINT>(kMillion));
    EXPECT_TRUE(window.Delete(TVI_ROOT));
    // The counter is not reset between the halves: 1,000,001 deletions before plus 1,000,000 now
    // make 2,000,001.
    EXPECT_EQ(counter.count, 2L * kMillion + 1);
}

TEST(TreeControl_Large, SubtreeAMillionDeepIsDeletedWithoutRecursion)
{
    CTreeTestWindow window;
    DeleteCounter counter;
    CountDeletes(window, counter);
    HTREEITEM top = window.Insert(TVI_ROOT, u"level", 1);
    HTREEITEM item = top;
    // Each item goes under the one before, so its data word equals its level: 1 for top, 1,000,000
    // for the deepest.
    for (int depth = 2; depth <= kMillion; ++depth) item = window.Insert(item, u"level", depth);
    // Stands outside the subtree and must survive. Were it deleted too, the count would be one too
    // high.
    window.Insert(TVI_ROOT, u"sibling", -1);

    EXPECT_TRUE(window.Delete(top));
    EXPECT_EQ(counter.count, kMillion);
    EXPECT_EQ(counter.first, kMillion) << "the deepest item first";
    EXPECT_EQ(counter.last, 1);
    EXPECT_EQ(window.Count(), 1u);
}

TEST(TreeControl_Large, DestroyingAWindowWithADeepTreeReportsEveryItem)
{
    CTreeTestWindow window;
    DeleteCounter counter;
    CountDeletes(window, counter);
    HTREEITEM item = TVI_ROOT;
    for (int depth = 1; depth <= kMillion; ++depth) item = window.Insert(item, u"level", depth);
    // Takes the teardown path instead of a delete message; a walk that recursed per level would
    // exhaust the stack here.
    DestroyWindow(window.Tree());
    EXPECT_EQ(counter.count, kMillion);
}

}  // namespace
