// What a presentation backend hears from the tree control, compared as whole sequences, and the
// read access it renders from.
#include "platform/treectrl/TreeControl.h"
#include "platform/treectrl/TreeTestWindow.h"

#include "platform/win/Unicode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Writes each report as one line, naming items by label and noting how many rows the read
// access shows under the parent at that moment.
class CRecordingObserver : public ITreeObserver {
public:
    // Attaching happens here, so whatever a test builds before creating the observer stays out of
    // events.
    explicit CRecordingObserver(HWND tree) : m_tree(tree), m_control(TreeControlFromWindow(tree))
    {
        SetTreeObserver(tree, this);
    }
    ~CRecordingObserver() override
    {
        // In the tests the observer is declared after the window and so is destroyed first.
        // Detaching keeps the control from holding a pointer to a dead observer, and is skipped
        // once the control has reported its own end.
        if (m_control) SetTreeObserver(m_tree, nullptr);
    }

    std::vector<std::string> events;

    void OnItemsInserting(HTREEITEM parent, int firstRow, int count) override
    {
        Rows("inserting", parent, firstRow, count);
    }
    void OnItemsInserted(HTREEITEM parent, int firstRow, int count) override
    {
        Rows("inserted", parent, firstRow, count);
    }
    void OnItemsRemoving(HTREEITEM parent, int firstRow, int count) override
    {
        Rows("removing", parent, firstRow, count);
    }
    void OnItemsRemoved(HTREEITEM parent, int firstRow, int count) override
    {
        Rows("removed", parent, firstRow, count);
    }
    void OnItemChanged(HTREEITEM item) override { events.push_back("changed " + Name(item)); }
    void OnItemExpandedChanged(HTREEITEM item, bool expanded) override
    {
        events.push_back((expanded ? "expanded " : "collapsed ") + Name(item));
    }
    void OnSelectionChanged(HTREEITEM previous, HTREEITEM current) override
    {
        events.push_back("selection " + Name(previous) + " " + Name(current));
    }
    void OnImageListChanged(HIMAGELIST) override { events.push_back("images"); }
    void OnControlDestroyed() override
    {
        events.push_back("destroyed");
        // From here on Name must not read through the control, and the destructor has nothing left
        // to detach from.
        m_control = nullptr;
    }

private:
    std::string Name(HTREEITEM item) const
    {
        // Null stands for the top level when it is a parent and for no item when it is a
        // selection; both are written as a dash.
        if (!item) return "-";
        // A report may name an item that was already deleted, such as the previous selection, so
        // the handle is checked before its label is read.
        if (!m_control || !m_control->IsItem(item)) return "(gone)";
        return Utf16ToUtf8(m_control->LabelOf(item));
    }
    void Rows(const char* what, HTREEITEM parent, int firstRow, int count)
    {
        // For example, "inserting p 1 2 rows=1" says that two rows are about to appear under p
        // from row 1, while one is visible now. The matching "inserted" line must then show
        // rows=3.
        events.push_back(std::string(what) + " " + Name(parent) + " " + std::to_string(firstRow) + " " +
                         std::to_string(count) + " rows=" + std::to_string(m_control->ChildCount(parent)));
    }

    HWND m_tree;
    const CSysTreeView* m_control;
};

using Events = std::vector<std::string>;

// Puts one event on each line, so a failed comparison of two sequences is printed as a readable
// text difference.
std::string Join(const Events& events)
{
    std::string text;
    for (const std::string& event : events) text += event + "\n";
    return text;
}

TEST(TreeObserver_Reports, TheProgramsLoadAndFirstExpansion)
{
    CTreeTestWindow window;
    CRecordingObserver observer(window.Tree());
    // The tree is still empty, so this must produce no report; the expected list begins with the
    // root's insertion.
    window.Delete(TVI_ROOT);
    const HTREEITEM root = window.Insert(TVI_ROOT, u"root", 0);
    TVITEMW data{};
    // Only the data word is set, which is not part of what is shown, so no "changed root" line is
    // expected.
    data.mask = TVIF_PARAM;
    data.hItem = root;
    data.lParam = 1;
    SendMessageW(window.Tree(), TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&data));
    window.Insert(root, u"", 0);
    window.onNotify = [&](const NMTREEVIEWW& notification) {
        // The Delete below sends a notification of its own into this handler; the filter ends that
        // nested call before it deletes or inserts anything.
        if (notification.hdr.code != TVN_ITEMEXPANDINGW) return LRESULT{0};
        window.Delete(window.Next(root, TVGN_CHILD));
        // The inner call adds a row under root and the outer one puts a placeholder under that
        // row. These six inserts give a single pair of reports for rows 0 to 2, sent after the
        // handler returns and before "expanded root".
        for (const char16_t* label : {u"a", u"b", u"c"}) window.Insert(window.Insert(root, label), u"", 0);
        return LRESULT{0};
    };
    window.Expand(root, TVE_EXPAND);
    window.Select(root);

    const Events expected{
        "inserting - 0 1 rows=0",
        "inserted - 0 1 rows=1",  // the root item
        "inserting root 0 1 rows=0",
        "inserted root 0 1 rows=1",  // its placeholder
        "removing root 0 1 rows=1",
        "removed root 0 1 rows=0",  // gone in the handler
        "inserting root 0 3 rows=0",
        "inserted root 0 3 rows=3",  // one range, placeholders inside
        "expanded root",
        "selection - root",
    };
    EXPECT_EQ(Join(observer.events), Join(expected));
    const CSysTreeView* control = TreeControlFromWindow(window.Tree());
    EXPECT_EQ(control->ChildCount(control->ChildAt(root, 2)), 1) << "the placeholders came with their rows";
}

TEST(TreeObserver_Reports, OtherChangesCloseTheGatheredRange)
{
    CTreeTestWindow window;
    // Host is left without children so that its expansion gives the handler a place to make
    // changes. The four items exist before the observer attaches and are not in its events.
    const HTREEITEM host = window.Insert(TVI_ROOT, u"host");
    const HTREEITEM p = window.Insert(TVI_ROOT, u"p");
    const HTREEITEM first = window.Insert(p, u"first");
    const HTREEITEM q = window.Insert(TVI_ROOT, u"q");
    CRecordingObserver observer(window.Tree());
    window.onNotify = [&](const NMTREEVIEWW& notification) {
        if (notification.hdr.code != TVN_ITEMEXPANDINGW) return LRESULT{0};
        // x and y are appended behind first and gathered as rows 1 and 2. The insert at the front
        // forces them out as one range before it is reported itself.
        window.Insert(p, u"x");
        window.Insert(p, u"y");
        window.Insert(p, u"front", 1, TVI_FIRST);  // not an append: reported at once
        // Opens a new range at row 4, since front, first, x and y now stand before it.
        window.Insert(p, u"z");
        TVITEMW rename{};
        rename.mask = TVIF_TEXT;
        rename.hItem = first;
        rename.pszText = const_cast<LPWSTR>(u"renamed");
        // The renamed row was reported long ago, so this change is visible and z's range has to be
        // reported ahead of it.
        SendMessageW(window.Tree(), TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&rename));
        // Gathering starts again under another parent, and the change of image list on the next
        // line closes this range too.
        window.Insert(q, u"w");
        SendMessageW(window.Tree(), TVM_SETIMAGELIST, TVSIL_NORMAL, 0x40);
        // Nothing in the handler closes this last range. The end of the handler does, so host's
        // row is known before host is reported as expanded.
        window.Insert(host, u"child");
        return LRESULT{0};
    };
    window.Expand(host, TVE_EXPAND);
    const Events expected{
        "inserting p 1 2 rows=1",
        "inserted p 1 2 rows=3",
        "inserting p 0 1 rows=3",
        "inserted p 0 1 rows=4",
        "inserting p 4 1 rows=4",
        "inserted p 4 1 rows=5",
        "changed renamed",
        "inserting q 0 1 rows=0",
        "inserted q 0 1 rows=1",
        "images",
        "inserting host 0 1 rows=0",
        "inserted host 0 1 rows=1",
        "expanded host",
    };
    EXPECT_EQ(Join(observer.events), Join(expected));
}

TEST(TreeObserver_Reports, ChangesToRowsNotYetReportedStayQuiet)
{
    CTreeTestWindow window;
    const HTREEITEM host = window.Insert(TVI_ROOT, u"host");
    CRecordingObserver observer(window.Tree());
    window.onNotify = [&](const NMTREEVIEWW& notification) {
        if (notification.hdr.code != TVN_ITEMEXPANDINGW) return LRESULT{0};
        // a and b are gathered but not yet reported. What happens to them or below them before the
        // handler ends must be folded into the one report.
        const HTREEITEM a = window.Insert(host, u"a");
        const HTREEITEM b = window.Insert(host, u"b");
        window.Insert(b, u"under-b");
        TVITEMW rename{};
        rename.mask = TVIF_TEXT | TVIF_IMAGE;
        rename.hItem = b;
        rename.pszText = const_cast<LPWSTR>(u"b2");
        rename.iImage = 3;
        SendMessageW(window.Tree(), TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&rename));
        // a disappears before it was ever announced, so there is no removal report; the range just
        // shrinks from two rows to one, with b moving up to row 0.
        window.Delete(a);
        return LRESULT{0};
    };
    window.Expand(host, TVE_EXPAND);
    EXPECT_EQ(Join(observer.events), Join({"inserting host 0 1 rows=0", "inserted host 0 1 rows=1", "expanded host"}));
    const CSysTreeView* control = TreeControlFromWindow(window.Tree());
    // Quiet does not mean lost: the row that is finally reported already has the new label and
    // image.
    EXPECT_EQ(control->LabelOf(control->ChildAt(host, 0)), u"b2");
    EXPECT_EQ(control->ImageOf(control->ChildAt(host, 0)), 3);
}

TEST(TreeObserver_Reports, DeletionsCollapseSelectionAndDestruction)
{
    CTreeTestWindow window;
    const HTREEITEM a = window.Insert(TVI_ROOT, u"a");
    const HTREEITEM b = window.Insert(TVI_ROOT, u"b");
    window.Insert(window.Insert(b, u"b1"), u"b11");
    window.Insert(b, u"b2");
    window.Expand(b, TVE_EXPAND);
    window.Select(a);
    // Attached after the tree is built, expanded and selected, so the sequence starts with the
    // collapse.
    CRecordingObserver observer(window.Tree());
    window.Expand(b, TVE_COLLAPSE);
    // Takes b11 along with b1. A removal report counts rows under one parent, so the nested item
    // adds nothing to the count.
    window.Delete(window.Next(b, TVGN_CHILD));
    // The two top-level rows a and b go as one range, and the selection is reported after it. By
    // then a is no item any more, which is why its name reads "(gone)".
    window.Delete(TVI_ROOT);
    window.Insert(TVI_ROOT, u"last");
    // Destruction first reports the remaining row as removed and then the end of the control, so
    // the observer can still read the tree during the removal.
    DestroyWindow(window.Tree());
    const Events expected{
        "collapsed b",
        "removing b 0 1 rows=2",
        "removed b 0 1 rows=1",  // b1 with b11: one row
        "removing - 0 2 rows=2",
        "removed - 0 2 rows=0",  // every item: the whole top level
        "selection (gone) -",    // the selected item went with them
        "inserting - 0 1 rows=0",
        "inserted - 0 1 rows=1",
        "removing - 0 1 rows=1",
        "removed - 0 1 rows=0",  // the window's destruction
        "destroyed",
    };
    EXPECT_EQ(Join(observer.events), Join(expected));
}

TEST(TreeObserver_Reports, SetItemStateExpandedAndDetaching)
{
    CTreeTestWindow window;
    const HTREEITEM a = window.Insert(TVI_ROOT, u"a");
    CRecordingObserver observer(window.Tree());
    TVITEMW state{};
    state.mask = TVIF_STATE | TVIF_PARAM;
    state.hItem = a;
    state.state = TVIS_EXPANDED;
    state.stateMask = TVIS_EXPANDED;
    // One message leads to two reports, the item change before the expansion. Setting the bit this
    // way also works on an item without children and needs no TVM_EXPAND.
    SendMessageW(window.Tree(), TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&state));
    state.mask = TVIF_PARAM;  // the data word alone is not shown: no report
    SendMessageW(window.Tree(), TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&state));
    EXPECT_EQ(Join(observer.events), Join({"changed a", "expanded a"}));
    SetTreeObserver(window.Tree(), nullptr);
    window.Insert(TVI_ROOT, u"b");
    // The two events from before: the data word on its own added none, and neither did the insert
    // after detaching.
    EXPECT_EQ(observer.events.size(), 2u);
}

// ---------------------------------------------------------------------------------------------
// Random access

TEST(TreeObserver_ReadAccess, ChildAtAndRowOfAgreeWithTheSiblingListAfterDeletes)
{
    CTreeTestWindow window;
    window.recordNotifications = false;
    const CSysTreeView* control = TreeControlFromWindow(window.Tree());
    const HTREEITEM parent = window.Insert(TVI_ROOT, u"parent");
    constexpr int kChildren = 200000;
    // Data words are row plus one, so row 123456 must give 123457 below.
    for (int i = 0; i < kChildren; ++i) window.Insert(parent, u"c", i + 1);
    ASSERT_EQ(control->ChildCount(parent), kChildren);
    EXPECT_EQ(window.Get(control->ChildAt(parent, 123456)).lParam, 123457);

    // Compares the control's access by row with the child list the test window returns, then tries
    // the first index beyond each end. Both of those must give null rather than a neighbouring
    // item.
    auto check = [&](const char* stage) {
        SCOPED_TRACE(stage);
        const std::vector<HTREEITEM> children = window.Children(parent);
        EXPECT_TRUE(RowsAgree(*control, parent, children));
        EXPECT_EQ(control->ChildAt(parent, static_cast<int>(children.size())), nullptr);
        EXPECT_EQ(control->ChildAt(parent, -1), nullptr);
    };
    check("built");
    // From the front and the back the index survives; from the middle it is rebuilt.
    for (int i = 0; i < 1000; ++i) {
        window.Delete(control->ChildAt(parent, 0));
        window.Delete(control->ChildAt(parent, control->ChildCount(parent) - 1));
        // After pass i, i + 1 rows are gone from the front. Row 5000 first held 5001, so it now
        // holds 5001 + i + 1; in pass 0 that is 5002.
        ASSERT_EQ(window.Get(control->ChildAt(parent, 5000)).lParam, 5000 + i + 2);
    }
    check("ends trimmed");
    // Deletes rows 1000, 4000 and so on up to 148000. About 198,000 rows remain after the
    // trimming, so each index is valid and lies well away from both ends.
    for (int i = 0; i < 50; ++i) window.Delete(control->ChildAt(parent, 1000 + i * 3000));
    check("middle deleted");
    for (int i = 0; i < 100; ++i) window.Insert(parent, u"tail", -1);
    window.Insert(parent, u"front", -2, TVI_FIRST);
    check("grown again");
    EXPECT_EQ(control->ParentOf(control->ChildAt(parent, 7)), parent);
    // A top-level item's parent is null and not TVI_ROOT, and null passed as the parent, as on the
    // next line, means the top level.
    EXPECT_EQ(control->ParentOf(parent), nullptr);
    EXPECT_EQ(control->ChildAt(nullptr, 0), parent);
}


// What the walks of a backend see while a handler fills an item: the rows reported, not those
// gathered for the report yet.
TEST(TreeObserver_ReadAccess, WalksStopAtRowsNotReportedYet)
{
    CTreeTestWindow window;
    // Before the expansion the tree is host(a(a1), b), all of it made before the observer
    // attaches, so these four items count as reported.
    const HTREEITEM host = window.Insert(TVI_ROOT, u"host");
    const HTREEITEM a = window.Insert(host, u"a");
    window.Insert(a, u"a1");
    const HTREEITEM b = window.Insert(host, u"b");
    CRecordingObserver observer(window.Tree());
    const CSysTreeView* control = TreeControlFromWindow(window.Tree());
    auto walk = [&] {
        std::string seen;
        control->WalkReported([&](HTREEITEM item, std::uint32_t key, UINT, std::uint32_t depth, std::uint32_t row) {
            // The key handed to the visitor must match the one looked up by handle, so a backend
            // can use either.
            EXPECT_EQ(key, control->KeyOf(item));
            seen += Utf16ToUtf8(control->LabelOf(item)) + "@" + std::to_string(depth) + "." + std::to_string(row) + " ";
            return CSysTreeView::WalkStep::Into;
        });
        return seen;
    };
    // One level, each child marked + when it has a child.
    auto children = [&](HTREEITEM parent) {
        std::string seen;
        control->ForEachReportedChild(parent, [&](HTREEITEM child, bool hasChildren) {
            EXPECT_EQ(hasChildren, control->HasChildren(child));
            seen += Utf16ToUtf8(control->LabelOf(child)) + (hasChildren ? "+ " : "- ");
        });
        return seen;
    };
    std::string during;
    std::string levelDuring;
    window.onNotify = [&](const NMTREEVIEWW& notification) {
        if (notification.hdr.code != TVN_ITEMEXPANDINGW) return LRESULT{0};
        // c and d are gathered under host until the handler returns. c1 hangs below an unreported
        // row, so no walk may reach it yet either.
        window.Insert(window.Insert(host, u"c"), u"c1");
        window.Insert(host, u"d");
        EXPECT_EQ(control->FirstChildOf(host), a);
        EXPECT_EQ(control->NextSiblingOf(b), nullptr) << "c is not reported yet";
        // The walks run inside the handler but their results are compared after Expand, so the
        // same walks can be repeated then and must show the new rows.
        during = walk();
        levelDuring = children(host);
        return LRESULT{0};
    };
    window.Expand(host, TVE_EXPAND);
    EXPECT_EQ(during, "host@0.0 a@1.0 a1@2.0 b@1.1 ");
    EXPECT_EQ(levelDuring, "a+ b- ");
    EXPECT_EQ(walk(), "host@0.0 a@1.0 a1@2.0 b@1.1 c@1.2 c1@2.0 d@1.3 ");
    EXPECT_EQ(children(host), "a+ b- c+ d- ");
    EXPECT_EQ(children(nullptr), "host+ ");
    EXPECT_EQ(children(b), "");
    EXPECT_EQ(Utf16ToUtf8(control->LabelOf(control->NextSiblingOf(b))), "c");
    EXPECT_EQ(control->FirstChildOf(a), control->ChildAt(a, 0));
    EXPECT_EQ(control->FirstChildOf(b), nullptr);
    EXPECT_EQ(control->FirstChildOf(nullptr), host);
    EXPECT_EQ(control->NextSiblingOf(host), nullptr);
    window.Delete(a);
    EXPECT_EQ(children(a), "") << "a deleted item has no children to visit";
    // b has become the first row, and c and d, now reported, stay behind it.
    EXPECT_EQ(children(host), "b- c+ d- ");
}

TEST(TreeObserver_ReadAccess, AWalkGoesIntoWhatItIsToldAndStopsWhenToldWithoutRecursion)
{
    CTreeTestWindow window;
    window.recordNotifications = false;
    CRecordingObserver observer(window.Tree());
    constexpr int kDepth = 200000;
    HTREEITEM item = TVI_ROOT;
    // The chain takes depths 0 to 199,999 and the extra top-level item adds one more visit, hence
    // kDepth + 1 visits and a greatest depth of kDepth - 1.
    for (int i = 0; i < kDepth; ++i) item = window.Insert(item, u"d");
    window.Insert(TVI_ROOT, u"second");
    const CSysTreeView* control = TreeControlFromWindow(window.Tree());
    using Step = CSysTreeView::WalkStep;

    std::uint32_t deepest = 0;
    int visited = 0;
    control->WalkReported([&](HTREEITEM, std::uint32_t, UINT, std::uint32_t depth, std::uint32_t) {
        ++visited;
        deepest = std::max(deepest, depth);
        return Step::Into;
    });
    EXPECT_EQ(visited, kDepth + 1);
    EXPECT_EQ(deepest, static_cast<std::uint32_t>(kDepth - 1));

    std::vector<std::string> shallow;
    control->WalkReported([&](HTREEITEM seen, std::uint32_t, UINT, std::uint32_t depth, std::uint32_t row) {
        shallow.push_back(Utf16ToUtf8(control->LabelOf(seen)) + "@" + std::to_string(depth) + "." +
                          std::to_string(row));
        // Items at depth 0 and 1 are entered, the one at depth 2 is visited but not opened. Over
        // skips just what lies below, so the walk still reaches the second top-level item.
        return depth < 2 ? Step::Into : Step::Over;
    });
    EXPECT_EQ(shallow, (std::vector<std::string>{"d@0.0", "d@1.0", "d@2.0", "second@0.1"}));

    visited = 0;
    control->WalkReported([&](HTREEITEM, std::uint32_t, UINT, std::uint32_t, std::uint32_t) {
        // Stop ends the whole walk and not just the current branch: three visits in total, and the
        // other top-level item is never seen.
        return ++visited == 3 ? Step::Stop : Step::Into;
    });
    EXPECT_EQ(visited, 3);
}

TEST(TreeObserver_ReadAccess, KeysAreDistinctBelowTheLimitAndNoneForWhatIsNoItem)
{
    CTreeTestWindow window;
    const CSysTreeView* control = TreeControlFromWindow(window.Tree());
    std::vector<HTREEITEM> items;
    // Even numbers become top-level items and odd ones a child of the item before, so keys are
    // compared across levels. The list is not empty when back() is first used, because 0 is even.
    for (int i = 0; i < 100; ++i) items.push_back(window.Insert(i % 2 ? items.back() : TVI_ROOT, u"k"));
    std::vector<std::uint32_t> keys;
    for (HTREEITEM item : items) {
        const std::uint32_t key = control->KeyOf(item);
        // 0 is the answer for anything that is no item, so a live item must never get it. KeyLimit
        // lies above every live key, which lets a table of that size be indexed by key.
        EXPECT_NE(key, 0u);
        EXPECT_LT(key, control->KeyLimit());
        keys.push_back(key);
    }
    // Sorting places equal keys side by side, where adjacent_find can spot them.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end()) << "two live items share a key";
    const HTREEITEM gone = items[10];
    window.Delete(gone);
    // The deleted handle still has its old value, but it must no longer yield the key it had.
    EXPECT_EQ(control->KeyOf(gone), 0u);
    EXPECT_EQ(control->KeyOf(nullptr), 0u);
    EXPECT_EQ(control->KeyOf(TVI_ROOT), 0u);
}

// The listener of inserts: one call per kInsertsPerTick inserts, in no report of the observer, from
// any control of the process, and none once it is removed.
struct InsertTicks {
    int ticks = 0;
    int inReport = 0;
    const bool* reporting = nullptr;
    // Static, because the listener is registered as a plain function together with a context
    // pointer; the context carries the object back in.
    static void Tick(void* context)
    {
        auto* self = static_cast<InsertTicks*>(context);
        ++self->ticks;
        // Counts ticks that arrive between the two halves of a row report, when the rows are in
        // the middle of changing. The test expects none.
        if (self->reporting && *self->reporting) ++self->inReport;
    }
};

// Raises its flag from the first to the second half of an insertion or removal report. The other
// reports are single calls with no span to mark, so they do nothing.
class CReportWatcher : public ITreeObserver {
public:
    bool reporting = false;
    void OnItemsInserting(HTREEITEM, int, int) override { reporting = true; }
    void OnItemsInserted(HTREEITEM, int, int) override { reporting = false; }
    void OnItemsRemoving(HTREEITEM, int, int) override { reporting = true; }
    void OnItemsRemoved(HTREEITEM, int, int) override { reporting = false; }
    void OnItemChanged(HTREEITEM) override {}
    void OnItemExpandedChanged(HTREEITEM, bool) override {}
    void OnSelectionChanged(HTREEITEM, HTREEITEM) override {}
    void OnImageListChanged(HIMAGELIST) override {}
    void OnControlDestroyed() override {}
};

TEST(TreeObserver_InsertListener, HearsEveryKInsertsOutsideTheReports)
{
    CTreeTestWindow window;
    window.recordNotifications = false;
    CReportWatcher watcher;
    SetTreeObserver(window.Tree(), &watcher);
    InsertTicks ticks;
    ticks.reporting = &watcher.reporting;
    SetTreeInsertListener(&InsertTicks::Tick, &ticks);
    const HTREEITEM front = window.Insert(TVI_ROOT, u"front");
    // Starts at 1 because front was the first insert, which makes 3 * kInsertsPerTick in total.
    // That many inserts in a row give three ticks wherever the process-wide count stood before.
    for (unsigned i = 1; i < 3 * kInsertsPerTick; ++i) {
        // Inserts in front of a row are reported at once, around the insert itself.
        window.Insert(TVI_ROOT, u"x", 1, i % 2 ? TVI_FIRST : TVI_LAST);
    }
    EXPECT_EQ(ticks.ticks, 3);
    EXPECT_EQ(ticks.inReport, 0);
    // This window has no observer, yet one further batch of inserts in it brings the fourth tick.
    CTreeTestWindow other;
    for (unsigned i = 0; i < kInsertsPerTick; ++i) other.Insert(TVI_ROOT, u"y");
    EXPECT_EQ(ticks.ticks, 4) << "the inserts of every control count";
    SetTreeInsertListener(nullptr, nullptr);
    // One full batch would be sure to cause a tick if the listener were still registered, so an
    // unchanged 4 proves its removal.
    for (unsigned i = 0; i < kInsertsPerTick; ++i) window.Insert(front, u"z");
    EXPECT_EQ(ticks.ticks, 4);
    // The watcher is destroyed before the window, being declared after it, and has no destructor
    // that detaches it. Without this call the control would keep a pointer to a dead object.
    SetTreeObserver(window.Tree(), nullptr);
}

}  // namespace
