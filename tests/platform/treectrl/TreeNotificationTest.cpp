// Deletion and expansion: the notifications the parent window gets, their order, and what a
// handler may do inside them.
#include "platform/treectrl/TreeControl.h"
#include "platform/treectrl/TreeTestWindow.h"
#include "support/TreeDump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// Deletion

TEST(TreeControl_Delete, SubtreeNotifiesEachItemChildrenBeforeParents)
{
    CTreeTestWindow window;
    // The tree is a(b(c, d), e) with f beside it. Leaving children before parents gives c, d, b,
    // e, a, which is 3, 4, 2, 5, 1 in data words; f's 6 must not appear.
    const HTREEITEM a = window.Insert(TVI_ROOT, u"a", 1);
    const HTREEITEM b = window.Insert(a, u"b", 2);
    window.Insert(b, u"c", 3);
    window.Insert(b, u"d", 4);
    window.Insert(a, u"e", 5);
    const HTREEITEM f = window.Insert(TVI_ROOT, u"f", 6);
    std::vector<std::u16string> labelsSeen;
    window.onNotify = [&](const NMTREEVIEWW& notification) {
        // Each item can still be read while its notification runs.
        labelsSeen.push_back(window.Label(notification.itemOld.hItem));
        return LRESULT{0};
    };

    EXPECT_TRUE(window.Delete(a));
    EXPECT_EQ(DeletedData(window.notifications), (std::vector<LPARAM>{3, 4, 2, 5, 1}));
    EXPECT_EQ(labelsSeen, (std::vector<std::u16string>{u"c", u"d", u"b", u"e", u"a"}));
    EXPECT_EQ(window.Count(), 1u);
    EXPECT_EQ(window.Next(nullptr, TVGN_ROOT), f);
    // The live b carried 2, so a 0 shows that its old handle no longer reaches an item.
    EXPECT_EQ(window.Get(b).lParam, 0) << "deleted descendants are invalid too";
}

TEST(TreeControl_Delete, RootOrNullRemovesEveryItemWithOneNotificationEach)
{
    // Both values ask for the whole tree. Each pass builds its own window, so the four
    // notifications of one pass do not add to the other's count.
    for (HTREEITEM all : {TVI_ROOT, static_cast<HTREEITEM>(nullptr)}) {
        CTreeTestWindow window;
        const HTREEITEM a = window.Insert(TVI_ROOT, u"a", 1);
        // The inner call returns b's handle, which becomes c's parent. The chain a, b, c is
        // therefore reported as 3, 2, 1 before the separate root d gives 4.
        window.Insert(window.Insert(a, u"b", 2), u"c", 3);
        window.Insert(TVI_ROOT, u"d", 4);
        EXPECT_TRUE(window.Delete(all));
        EXPECT_EQ(DeletedData(window.notifications), (std::vector<LPARAM>{3, 2, 1, 4}));
        EXPECT_EQ(window.Count(), 0u);
        EXPECT_EQ(window.Next(nullptr, TVGN_ROOT), nullptr);
        EXPECT_TRUE(window.Delete(TVI_ROOT)) << "emptying an empty tree";
        // Still the four from the first deletion: emptying an empty tree succeeds but sends
        // nothing.
        EXPECT_EQ(window.notifications.size(), 4u);
    }
}

TEST(TreeControl_Delete, DestroyingTheWindowReportsEveryItem)
{
    CTreeTestWindow window;
    const HTREEITEM a = window.Insert(TVI_ROOT, u"a", 1);
    window.Insert(a, u"b", 2);
    window.Insert(TVI_ROOT, u"c", 3);
    DestroyWindow(window.Tree());
    EXPECT_FALSE(IsWindow(window.Tree()));
    // The stale handle must lead to no control, so callers can test for null after the window is
    // gone.
    EXPECT_EQ(TreeControlFromWindow(window.Tree()), nullptr);
    // Destruction keeps the order of a normal deletion: b (2) before its parent a (1), then the
    // next root c (3).
    EXPECT_EQ(DeletedData(window.notifications), (std::vector<LPARAM>{2, 1, 3}));
}

TEST(TreeControl_Delete, RefusesChangesFromInsideItsNotification)
{
    CTreeTestWindow window;
    const HTREEITEM a = window.Insert(TVI_ROOT, u"a", 1);
    const HTREEITEM other = window.Insert(TVI_ROOT, u"other", 2);
    std::vector<LRESULT> results;
    // The handler runs once, because a has no children, so results gets exactly one entry for each
    // of the four attempts.
    window.onNotify = [&](const NMTREEVIEWW&) {
        // A refused insert returns a null handle, which the cast turns into the 0 at the front of
        // the expected list.
        results.push_back(reinterpret_cast<LRESULT>(window.Insert(a, u"late")));
        results.push_back(window.Delete(other));
        results.push_back(window.Expand(other, TVE_EXPAND));
        results.push_back(window.Select(other));
        return LRESULT{0};
    };
    window.Delete(a);
    EXPECT_EQ(results, (std::vector<LRESULT>{0, FALSE, FALSE, FALSE}));
    // Shows that the refusals left no trace: other was not deleted, and no item called late was
    // added under the top level.
    EXPECT_EQ(window.ChildLabels(TVI_ROOT), "other");
}

TEST(TreeControl_Delete, SurvivesTheWindowDestroyedFromInsideANotification)
{
    // A handler that destroys the tree while a deletion walks it must not pull the control away
    // under the walk.
    CTreeTestWindow window;
    const HTREEITEM a = window.Insert(TVI_ROOT, u"a", 1);
    window.Insert(a, u"b", 2);
    window.Insert(a, u"c", 3);
    window.onNotify = [&](const NMTREEVIEWW&) {
        // First reached for b, while Delete(a) is still on the stack. The remaining items must be
        // reported although the window is already being destroyed.
        DestroyWindow(window.Tree());
        return LRESULT{0};
    };
    window.Delete(a);
    EXPECT_FALSE(IsWindow(window.Tree()));
    // Every item is reported once, children first: neither the interrupted deletion nor the
    // destruction skips or repeats one.
    EXPECT_EQ(DeletedData(window.notifications), (std::vector<LPARAM>{2, 3, 1}));
}

// ---------------------------------------------------------------------------------------------
// Expansion

TEST(TreeControl_Expand, NotifiesBeforeTheStateChangesAndAfter)
{
    CTreeTestWindow window;
    const HTREEITEM item = window.Insert(TVI_ROOT, u"item", 77);
    window.Insert(item, u"child");
    // Starts with both expansion bits set, so the check for cleared bits further down fails if the
    // handler never stores a state.
    UINT stateDuringExpanding = 0xFFFF;
    window.onNotify = [&](const NMTREEVIEWW& notification) {
        if (notification.hdr.code == TVN_ITEMEXPANDINGW) stateDuringExpanding = window.State(item);
        return LRESULT{0};
    };
    EXPECT_TRUE(window.Expand(item, TVE_EXPAND));
    ASSERT_EQ(Codes(window.notifications), (std::vector<UINT>{TVN_ITEMEXPANDINGW, TVN_ITEMEXPANDEDW}));
    const TreeNotification& expanding = window.notifications[0];
    EXPECT_EQ(expanding.action, TVE_EXPAND);
    EXPECT_EQ(expanding.newItem, item);
    EXPECT_EQ(expanding.data, 77);
    // The first notification carries the state from before the change and the second, checked
    // below, the state after it. A handler can thus tell the two moments apart from the
    // notification alone.
    EXPECT_EQ(expanding.state & TVIS_EXPANDED, 0u);
    EXPECT_EQ(stateDuringExpanding & (TVIS_EXPANDED | TVIS_EXPANDEDONCE), 0u);
    EXPECT_EQ(window.notifications[1].state & TVIS_EXPANDED, TVIS_EXPANDED);
    EXPECT_EQ(window.State(item) & (TVIS_EXPANDED | TVIS_EXPANDEDONCE), TVIS_EXPANDED | TVIS_EXPANDEDONCE);
}

TEST(TreeControl_Expand, FirstExpansionOfChildlessItemLetsTheHandlerFillIt)
{
    // The program's load: the handler swaps the placeholder for the real children, and they are
    // there when TVM_EXPAND returns.
    CTreeTestWindow window;
    const HTREEITEM root = window.Insert(TVI_ROOT, u"root", 1);
    const HTREEITEM bare = window.Insert(TVI_ROOT, u"bare", 2);
    // A data word of 0 marks the placeholder; the handler below deletes a first child only when it
    // finds that value.
    window.Insert(root, u"", 0);
    window.onNotify = [&](const NMTREEVIEWW& notification) {
        // The deletion inside this handler sends its own notification back to it. Without this
        // filter that nested call would run the filling code as well.
        if (notification.hdr.code != TVN_ITEMEXPANDINGW || notification.action != TVE_EXPAND) return LRESULT{0};
        const HTREEITEM item = notification.itemNew.hItem;
        const HTREEITEM first = window.Next(item, TVGN_CHILD);
        if (first && window.Get(first).lParam == 0) window.Delete(first);
        // After the deletion, first is used just as a flag that the item had a child; its handle
        // is not followed again. For root it is set, while bare has no child and gets in by the
        // comparison.
        if (item == bare || first) {
            window.Insert(item, u"x", 10);
            window.Insert(item, u"y", 11);
        }
        return LRESULT{0};
    };
    EXPECT_TRUE(window.Expand(root, TVE_EXPAND));
    EXPECT_EQ(window.ChildLabels(root), "x y");
    EXPECT_TRUE(window.Expand(bare, TVE_EXPAND)) << "no children when sent, two when it returns";
    EXPECT_EQ(window.ChildLabels(bare), "x y");
    EXPECT_EQ(DumpTree(window.Tree()), "1 root\n  1 x\n  1 y\n1 bare\n  1 x\n  1 y\n");
}

TEST(TreeControl_Expand, CollapseAndReexpandNotifyAndNoOpsDoNot)
{
    CTreeTestWindow window;
    const HTREEITEM item = window.Insert(TVI_ROOT, u"item");
    window.Insert(item, u"child");
    struct Step {
        UINT action;
        BOOL result;
    };
    // Repeating the current state returns TRUE without notifying, and 0x0007 matches no action and
    // fails. Of eight steps, two repeats and one failure drop out, which leaves five changes and
    // ten notifications.
    const Step steps[] = {{TVE_EXPAND, TRUE}, {TVE_EXPAND, TRUE}, {TVE_COLLAPSE, TRUE}, {TVE_COLLAPSE, TRUE},
                          {TVE_EXPAND, TRUE}, {TVE_TOGGLE, TRUE}, {TVE_TOGGLE, TRUE},   {0x0007, FALSE}};
    for (const Step& step : steps) EXPECT_EQ(window.Expand(item, step.action), step.result) << step.action;
    std::vector<std::pair<UINT, UINT>> seen;
    // A toggle must be reported as the action it turned into, so the expected pairs hold
    // TVE_COLLAPSE or TVE_EXPAND and never TVE_TOGGLE.
    for (const TreeNotification& notification : window.notifications)
        seen.emplace_back(notification.code, notification.action);
    const std::vector<std::pair<UINT, UINT>> expected{
        {TVN_ITEMEXPANDINGW, TVE_EXPAND},   {TVN_ITEMEXPANDEDW, TVE_EXPAND},    // first
        {TVN_ITEMEXPANDINGW, TVE_COLLAPSE}, {TVN_ITEMEXPANDEDW, TVE_COLLAPSE},  // collapse
        {TVN_ITEMEXPANDINGW, TVE_EXPAND},   {TVN_ITEMEXPANDEDW, TVE_EXPAND},    // again
        {TVN_ITEMEXPANDINGW, TVE_COLLAPSE}, {TVN_ITEMEXPANDEDW, TVE_COLLAPSE},  // toggle
        {TVN_ITEMEXPANDINGW, TVE_EXPAND},   {TVN_ITEMEXPANDEDW, TVE_EXPAND},    // toggle
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(window.ChildLabels(item), "child") << "a collapse keeps the children";
}

TEST(TreeControl_Expand, RefusalCancelsAndTheNextTryIsStillTheFirst)
{
    CTreeTestWindow window;
    const HTREEITEM item = window.Insert(TVI_ROOT, u"item");
    window.Insert(item, u"child");
    // A non-zero answer to TVN_ITEMEXPANDINGW vetoes the expansion.
    window.onNotify = [](const NMTREEVIEWW&) { return LRESULT{1}; };
    EXPECT_FALSE(window.Expand(item, TVE_EXPAND));
    EXPECT_EQ(Codes(window.notifications), (std::vector<UINT>{TVN_ITEMEXPANDINGW}));
    // TVIS_EXPANDEDONCE must stay clear after a veto; otherwise the next attempt would no longer
    // count as the first expansion.
    EXPECT_EQ(window.State(item) & (TVIS_EXPANDED | TVIS_EXPANDEDONCE), 0u);
    window.onNotify = nullptr;
    EXPECT_TRUE(window.Expand(item, TVE_EXPAND));
    // One notification from the refused attempt plus the pair from the successful one.
    EXPECT_EQ(window.notifications.size(), 3u);
}

TEST(TreeControl_Expand, ChildlessItemAfterItsFirstExpansionIsNotExpanded)
{
    CTreeTestWindow window;
    const HTREEITEM item = window.Insert(TVI_ROOT, u"leaf");
    EXPECT_FALSE(window.Expand(item, TVE_EXPAND)) << "the handler added nothing";
    EXPECT_EQ(Codes(window.notifications), (std::vector<UINT>{TVN_ITEMEXPANDINGW}));
    // The item counts as expanded once although the call failed, and that bit is what silences the
    // second attempt below.
    EXPECT_EQ(window.State(item) & (TVIS_EXPANDED | TVIS_EXPANDEDONCE), TVIS_EXPANDEDONCE);
    EXPECT_FALSE(window.Expand(item, TVE_EXPAND));
    EXPECT_EQ(window.notifications.size(), 1u) << "nothing to show: no second notification";
}

TEST(TreeControl_Expand, HandlerThatExpandsOrDeletesCannotBreakIt)
{
    CTreeTestWindow window;
    const HTREEITEM item = window.Insert(TVI_ROOT, u"item");
    window.Insert(item, u"child");
    // Starts as TRUE, so the FALSE expected later can come only from a refused inner call.
    BOOL nested = TRUE;
    window.onNotify = [&](const NMTREEVIEWW& notification) {
        if (notification.hdr.code == TVN_ITEMEXPANDINGW) nested = window.Expand(item, TVE_COLLAPSE);
        return LRESULT{0};
    };
    EXPECT_TRUE(window.Expand(item, TVE_EXPAND));
    EXPECT_FALSE(nested) << "no expansion inside an expansion";

    const HTREEITEM doomed = window.Insert(TVI_ROOT, u"doomed");
    window.onNotify = [&](const NMTREEVIEWW& notification) {
        // Deleting the item while it is being expanded is allowed, unlike changes made inside a
        // deletion notification. The outer call must then notice that its item is gone and return
        // FALSE.
        if (notification.hdr.code == TVN_ITEMEXPANDINGW) window.Delete(notification.itemNew.hItem);
        return LRESULT{0};
    };
    EXPECT_FALSE(window.Expand(doomed, TVE_EXPAND));
    EXPECT_EQ(window.ChildLabels(TVI_ROOT), "item");
}

TEST(TreeControl_Expand, SurvivesTheWindowDestroyedByItsHandler)
{
    CTreeTestWindow window;
    const HTREEITEM item = window.Insert(TVI_ROOT, u"item", 1);
    window.Insert(item, u"child", 2);
    window.onNotify = [&](const NMTREEVIEWW& notification) {
        // The code check keeps the deletion notifications sent during the destruction from calling
        // DestroyWindow again.
        if (notification.hdr.code == TVN_ITEMEXPANDINGW) DestroyWindow(window.Tree());
        return LRESULT{0};
    };
    EXPECT_EQ(window.Expand(item, TVE_EXPAND), 0);
    EXPECT_FALSE(IsWindow(window.Tree()));
    // The child goes before its parent here too, and each once, although the destruction started
    // inside an expansion.
    EXPECT_EQ(DeletedData(window.notifications), (std::vector<LPARAM>{2, 1}));
}

}  // namespace
