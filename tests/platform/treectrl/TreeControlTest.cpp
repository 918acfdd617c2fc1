// The tree control seen through its messages, as the program and its parent window see it.
#include "platform/treectrl/TreeControl.h"
#include "platform/treectrl/TreeTestWindow.h"
#include "support/TreeDump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Makes a handle from a plain number, for values the control did not give out and has to recognise
// as invalid.
HTREEITEM Foreign(ULONG_PTR value) { return reinterpret_cast<HTREEITEM>(value); }

// ---------------------------------------------------------------------------------------------
// Insertion

struct InsertPositionCase {
    const char* name;
    int after;  // -1 TVI_FIRST, -2 TVI_LAST, otherwise the index of an existing child a, b, c
    const char* expected;
};

void PrintTo(const InsertPositionCase& row, std::ostream* out) { *out << row.name; }

class TreeControlInsertPosition : public ::testing::TestWithParam<InsertPositionCase> {};

// Inserts x among the children a, b and c of one parent, then checks the order, the parent link
// and the sibling links in both directions.
TEST_P(TreeControlInsertPosition, PlacesItemAmongSiblings)
{
    CTreeTestWindow window;
    const HTREEITEM parent = window.Insert(TVI_ROOT, u"p");
    const HTREEITEM children[] = {window.Insert(parent, u"a"), window.Insert(parent, u"b"),
                                  window.Insert(parent, u"c")};
    const InsertPositionCase& row = GetParam();
    // Values from 0 to 2 pick an existing child, so 1 means after b and gives "a b x c".
    const HTREEITEM after = row.after == -1 ? TVI_FIRST : row.after == -2 ? TVI_LAST : children[row.after];
    const HTREEITEM inserted = window.Insert(parent, u"x", 1, after);
    ASSERT_NE(inserted, nullptr);
    EXPECT_EQ(window.ChildLabels(parent), row.expected);
    EXPECT_EQ(window.Next(inserted, TVGN_PARENT), parent);
    // The links both ways agree: walking back from the last child gives the reverse order.
    const std::vector<HTREEITEM> backwards = window.ChildrenBackwards(parent);
    EXPECT_EQ(std::vector<HTREEITEM>(backwards.rbegin(), backwards.rend()), window.Children(parent));
}

INSTANTIATE_TEST_SUITE_P(Positions, TreeControlInsertPosition,
                         ::testing::Values(InsertPositionCase{"First", -1, "x a b c"},
                                           InsertPositionCase{"Last", -2, "a b c x"},
                                           InsertPositionCase{"AfterFirst", 0, "a x b c"},
                                           InsertPositionCase{"AfterMiddle", 1, "a b x c"},
                                           InsertPositionCase{"AfterLast", 2, "a b c x"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A null parent means the top level just as TVI_ROOT does, and TVI_FIRST has to work when there is
// no first child yet.
TEST(TreeControl_Insert, TopLevelUnderRootOrNullAndFirstIntoEmptyParent)
{
    CTreeTestWindow window;
    const HTREEITEM a = window.Insert(TVI_ROOT, u"a");
    const HTREEITEM b = window.Insert(nullptr, u"b");
    const HTREEITEM leaf = window.Insert(a, u"only", 1, TVI_FIRST);
    EXPECT_EQ(window.Next(nullptr, TVGN_ROOT), a);
    // Asking TVI_ROOT for its child gives the first top-level item, but the way back differs: the
    // parent of a top-level item is reported as null, not as TVI_ROOT.
    EXPECT_EQ(window.Next(TVI_ROOT, TVGN_CHILD), a);
    EXPECT_EQ(window.Next(a, TVGN_NEXT), b);
    EXPECT_EQ(window.Next(b, TVGN_PREVIOUS), a);
    EXPECT_EQ(window.Next(a, TVGN_PARENT), nullptr);
    EXPECT_EQ(window.Next(a, TVGN_CHILD), leaf);
    EXPECT_EQ(window.Next(leaf, TVGN_CHILD), nullptr);
    EXPECT_EQ(window.Next(b, TVGN_NEXT), nullptr);
    // The count takes in nested items: a, b and the leaf below a.
    EXPECT_EQ(window.Count(), 3u);
}

TEST(TreeControl_Insert, RefusesBadParentsAndPositions)
{
    CTreeTestWindow window;
    const HTREEITEM a = window.Insert(TVI_ROOT, u"a");
    const HTREEITEM b = window.Insert(TVI_ROOT, u"b");
    const HTREEITEM child = window.Insert(a, u"child");
    // Deleted at once, which leaves a handle that was valid earlier. The count taken afterwards is
    // 3: a, b and child.
    const HTREEITEM gone = window.Insert(TVI_ROOT, u"gone");
    window.Delete(gone);
    const UINT count = window.Count();

    struct BadCase {
        const char* name;
        HTREEITEM parent;
        HTREEITEM after;
    };
    // Each row has one unusable value beside a usable one, so a refusal can be put down to that
    // value. The child in AfterItemOfOtherParent is alive but belongs to a, not b. TVI_ROOT and
    // null are accepted as parents, yet not as positions.
    const BadCase cases[] = {
        {"StaleParent", gone, TVI_LAST},         {"ForeignParent", Foreign(0x1234), TVI_LAST},
        {"ParentTviFirst", TVI_FIRST, TVI_LAST}, {"AfterStaleItem", TVI_ROOT, gone},
        {"AfterItemOfOtherParent", b, child},    {"AfterTviRoot", TVI_ROOT, TVI_ROOT},
        {"AfterNull", TVI_ROOT, nullptr},        {"AfterForeign", a, Foreign(0xDEADBEEFull << 20)},
    };
    for (const BadCase& bad : cases) {
        SCOPED_TRACE(bad.name);
        EXPECT_EQ(window.Insert(bad.parent, u"x", 1, bad.after), nullptr);
    }
    EXPECT_EQ(SendMessageW(window.Tree(), TVM_INSERTITEMW, 0, 0), 0) << "null structure";
    // LPSTR_TEXTCALLBACKW is a marker and not a readable string: it asks for the text to be
    // fetched from the parent window on demand. This control refuses such an insert, so the marker
    // has to be recognised before the text is read.
    TVINSERTSTRUCTW callback{TVI_ROOT, TVI_LAST, {}};
    callback.item.mask = TVIF_TEXT;
    callback.item.pszText = LPSTR_TEXTCALLBACKW;
    EXPECT_EQ(SendMessageW(window.Tree(), TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&callback)), 0);
    // A refused insert must leave nothing behind, neither in the count nor among the top-level
    // items.
    EXPECT_EQ(window.Count(), count);
    EXPECT_EQ(window.ChildLabels(TVI_ROOT), "a b");
}

// ---------------------------------------------------------------------------------------------
// Item fields

TEST(TreeControl_Item, CopiesTheWholeLabel)
{
    CTreeTestWindow window;
    char16_t buffer[] = u"before";
    const HTREEITEM item = window.Insert(TVI_ROOT, buffer);
    // Changing the caller's buffer after the insert shows that the control holds its own copy.
    buffer[0] = u'X';
    EXPECT_EQ(window.Label(item), u"before");

    // 100000 units do not fit a 16-bit length, so a shortened length would show here.
    const std::u16string longLabel(100000, u'w');
    const HTREEITEM longItem = window.Insert(TVI_ROOT, longLabel.c_str());
    EXPECT_EQ(window.Label(longItem), longLabel);

    // The mask promises a text while the pointer stays null, which is a different case from
    // leaving TVIF_TEXT out.
    TVINSERTSTRUCTW noText{TVI_ROOT, TVI_LAST, {}};
    noText.item.mask = TVIF_TEXT;
    const auto empty =
        reinterpret_cast<HTREEITEM>(SendMessageW(window.Tree(), TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&noText)));
    ASSERT_NE(empty, nullptr) << "a null text is the empty label";
    EXPECT_EQ(window.Label(empty), u"");
}

// The size counts char16_t units with the terminator included, so a size of 3 leaves room for "la"
// and the NUL.
struct TextBufferCase {
    const char* name;
    int size;
    std::u16string expected;
};

void PrintTo(const TextBufferCase& row, std::ostream* out) { *out << row.name; }

class TreeControlTextBuffer : public ::testing::TestWithParam<TextBufferCase> {};

TEST_P(TreeControlTextBuffer, TruncatesToFitAndTerminates)
{
    CTreeTestWindow window;
    const HTREEITEM item = window.Insert(TVI_ROOT, u"label");
    char16_t buffer[16];
    // The filler shows how far the control wrote: the first unit after the given size must still
    // be '#'.
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    TVITEMW fields{};
    fields.mask = TVIF_TEXT;
    fields.hItem = item;
    fields.pszText = buffer;
    fields.cchTextMax = GetParam().size;
    EXPECT_TRUE(SendMessageW(window.Tree(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&fields)));
    // With no size there is not even room for a terminator, so the buffer cannot be read as a
    // string in this case.
    if (GetParam().size == 0) {
        EXPECT_EQ(buffer[0], u'#') << "nothing is written into a buffer of no size";
    } else {
        EXPECT_EQ(std::u16string(buffer), GetParam().expected);
        EXPECT_EQ(buffer[GetParam().size], u'#') << "nothing written past the buffer";
    }
}

// Exact is the five letters of "label" plus the NUL. A size of 15 is the largest that keeps
// buffer[size] inside the 16 units of the array.
INSTANTIATE_TEST_SUITE_P(Sizes, TreeControlTextBuffer,
                         ::testing::Values(TextBufferCase{"NoRoom", 0, u""}, TextBufferCase{"OnlyTheNul", 1, u""},
                                           TextBufferCase{"Short", 3, u"la"}, TextBufferCase{"Exact", 6, u"label"},
                                           TextBufferCase{"Roomy", 15, u"label"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Inserts an item with its fields set, then changes them in two steps and checks after each that
// fields outside the mask kept their values.
TEST(TreeControl_Item, KeepsAndChangesFieldsByMask)
{
    CTreeTestWindow window;
    TVINSERTSTRUCTW insert{TVI_ROOT, TVI_LAST, {}};
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_PARAM;
    insert.item.pszText = const_cast<LPWSTR>(u"node");
    insert.item.iImage = 4;
    insert.item.iSelectedImage = 5;
    // Asks for the selected state along with another bit. Only 0x0100 is kept, since an item
    // becomes selected through TVM_SELECTITEM.
    insert.item.state = TVIS_SELECTED | 0x0100;
    insert.item.stateMask = 0xFFFF;
    // Needs more than 32 bits, so a data word cut to 32 bits would not compare equal.
    insert.item.lParam = 0x1234567890LL;
    const auto item =
        reinterpret_cast<HTREEITEM>(SendMessageW(window.Tree(), TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));

    TVITEMW got = window.Get(item);
    EXPECT_EQ(got.iImage, 4);
    EXPECT_EQ(got.iSelectedImage, 5);
    EXPECT_EQ(got.lParam, 0x1234567890LL);
    EXPECT_EQ(got.state, 0x0100u) << "selection follows the caret, not the insert";
    // The insert said nothing about children: the number follows the tree and becomes 1 once a
    // child is added below.
    EXPECT_EQ(got.cChildren, 0);

    // The fields left out of the mask are zero here, so a control that ignored the mask would
    // reset the images to 0.
    TVITEMW set{};
    set.mask = TVIF_PARAM;
    set.hItem = item;
    set.lParam = 7;
    EXPECT_TRUE(SendMessageW(window.Tree(), TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&set)));
    got = window.Get(item);
    EXPECT_EQ(got.lParam, 7);
    EXPECT_EQ(got.iImage, 4) << "fields outside the mask stay";
    EXPECT_EQ(window.Label(item), u"node");

    set.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_STATE;
    set.pszText = const_cast<LPWSTR>(u"renamed");
    set.iImage = 2;
    set.state = 0;
    // The state mask selects the bit and the zero state clears it; bits outside the state mask are
    // not addressed.
    set.stateMask = 0x0100;
    EXPECT_TRUE(SendMessageW(window.Tree(), TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&set)));
    got = window.Get(item);
    EXPECT_EQ(window.Label(item), u"renamed");
    EXPECT_EQ(got.iImage, 2);
    EXPECT_EQ(got.iSelectedImage, 5);
    EXPECT_EQ(got.state, 0u);
    EXPECT_EQ(got.lParam, 7);

    window.Insert(item, u"child");
    EXPECT_EQ(window.Get(item).cChildren, 1);

    TVITEMW masked{};
    masked.mask = TVIF_STATE;
    masked.hItem = item;
    masked.stateMask = TVIS_EXPANDED;
    EXPECT_FALSE(SendMessageW(window.Tree(), TVM_SETITEMW, 0, 0));
    EXPECT_FALSE(SendMessageW(window.Tree(), TVM_GETITEMW, 0, 0));
    // Gives the item a state that the request does not ask for. TVIS_SELECTED is now set, but the
    // state mask names only TVIS_EXPANDED, so the answer is 0.
    window.Select(item);
    EXPECT_TRUE(SendMessageW(window.Tree(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&masked)));
    EXPECT_EQ(masked.state, 0u) << "only the asked-for states come back";
}

// ---------------------------------------------------------------------------------------------
// Handles

struct BadHandleCase {
    const char* name;
    int kind;  // 0 null, 1 TVI_ROOT, 2 TVI_FIRST, 3 TVI_LAST, 4 stale (its slot reused), 5 small, 6 huge
};

void PrintTo(const BadHandleCase& row, std::ostream* out) { *out << row.name; }

class TreeControlBadHandle : public ::testing::TestWithParam<BadHandleCase> {};

// Sends one bad handle through the messages and the control's direct accessors, and checks that
// the tree is unchanged and the parent was not notified.
TEST_P(TreeControlBadHandle, IsAnsweredAsInvalidByEveryMessage)
{
    CTreeTestWindow window;
    const HTREEITEM keep = window.Insert(TVI_ROOT, u"keep", 5);
    window.Insert(keep, u"child", 6);
    const HTREEITEM stale = window.Insert(TVI_ROOT, u"stale", 7);
    window.Delete(stale);
    // Inserted right after the deletion so that the freed place can be taken again. The old handle
    // must not start to name the new item.
    const HTREEITEM reused = window.Insert(TVI_ROOT, u"reused", 8);
    EXPECT_NE(reused, stale) << "a deleted item's handle is not given out again";
    // The order has to match the numbers in BadHandleCase::kind, which index this array.
    const HTREEITEM handles[] = {nullptr, TVI_ROOT, TVI_FIRST, TVI_LAST, stale, Foreign(3), Foreign(~ULONG_PTR{0})};
    const HTREEITEM bad = handles[GetParam().kind];
    // Taken after the setup, with the recorded notifications cleared next, so that a later
    // difference comes from the bad handle alone.
    const std::string before = DumpTree(window.Tree());
    window.notifications.clear();

    TVITEMW fields{};
    fields.mask = TVIF_PARAM | TVIF_TEXT;
    fields.hItem = bad;
    fields.pszText = nullptr;
    EXPECT_FALSE(SendMessageW(window.Tree(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&fields)));
    EXPECT_FALSE(SendMessageW(window.Tree(), TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&fields)));
    EXPECT_FALSE(window.Expand(bad, TVE_EXPAND));
    for (UINT relation : {TVGN_NEXT, TVGN_PREVIOUS, TVGN_PARENT}) EXPECT_EQ(window.Next(bad, relation), nullptr);
    // With these two values the calls below would succeed: deleting TVI_ROOT empties the tree,
    // inserting adds a top-level item and selecting null clears the caret. The final comparison of
    // the dumps would then fail.
    if (bad != nullptr && bad != TVI_ROOT) {
        // Null and TVI_ROOT name the whole tree for these two.
        EXPECT_EQ(window.Next(bad, TVGN_CHILD), nullptr);
        EXPECT_FALSE(window.Delete(bad));
        EXPECT_EQ(window.Insert(bad, u"x"), nullptr);
        EXPECT_FALSE(window.Select(bad));
    }
    const CSysTreeView* control = TreeControlFromWindow(window.Tree());
    EXPECT_EQ(control->RowOf(bad), -1);
    EXPECT_EQ(control->LabelOf(bad), u"");
    EXPECT_FALSE(control->IsItem(bad));
    EXPECT_EQ(DumpTree(window.Tree()), before);
    EXPECT_TRUE(window.notifications.empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, TreeControlBadHandle,
                         ::testing::Values(BadHandleCase{"Null", 0}, BadHandleCase{"Root", 1},
                                           BadHandleCase{"First", 2}, BadHandleCase{"Last", 3},
                                           BadHandleCase{"Stale", 4}, BadHandleCase{"SmallForeign", 5},
                                           BadHandleCase{"HugeForeign", 6}),
                         [](const auto& info) { return std::string(info.param.name); });

// Inserts and deletes a neighbour fifty times while one item stays, which has to keep its handle
// and its data.
TEST(TreeControl_Handle, StaysStableWhileOthersComeAndGo)
{
    CTreeTestWindow window;
    const HTREEITEM keep = window.Insert(TVI_ROOT, u"keep", 99);
    std::vector<HTREEITEM> seen{keep};
    for (int round = 0; round < 50; ++round) {
        // TVI_FIRST puts the temporary item in front of the kept one, so the kept item's position
        // changes while its handle must not.
        const HTREEITEM temporary = window.Insert(TVI_ROOT, u"t", round + 100, TVI_FIRST);
        // The list also holds handles deleted in earlier rounds, so a handle that comes back after
        // its item was deleted fails here.
        for (HTREEITEM old : seen) EXPECT_NE(temporary, old);
        seen.push_back(temporary);
        window.Delete(temporary);
        EXPECT_NE(temporary, TVI_ROOT);
    }
    EXPECT_EQ(window.Get(keep).lParam, 99);
    EXPECT_EQ(window.Count(), 1u);
}

// A window of another class has no tree control behind it, so the lookup answers null and an
// observer cannot be set on it.
TEST(TreeControl_Handle, RejectsTheWindowOfAnotherClass)
{
    CTreeTestWindow window;
    EXPECT_EQ(TreeControlFromWindow(window.Parent()), nullptr);
    EXPECT_EQ(TreeControlFromWindow(nullptr), nullptr);
    EXPECT_FALSE(SetTreeObserver(window.Parent(), nullptr));
    EXPECT_NE(TreeControlFromWindow(window.Tree()), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Selection, navigation, counts, image list, styles

TEST(TreeControl_Select, MovesTheCaretAndNotifies)
{
    CTreeTestWindow window;
    const HTREEITEM a = window.Insert(TVI_ROOT, u"a", 1);
    const HTREEITEM b = window.Insert(TVI_ROOT, u"b", 2);
    EXPECT_EQ(window.Next(nullptr, TVGN_CARET), nullptr);
    EXPECT_TRUE(window.Select(a));
    // Succeeds without a notification: three selections are made but only two changes are
    // recorded.
    EXPECT_TRUE(window.Select(a)) << "selecting the selected item";
    EXPECT_TRUE(window.Select(b));
    // Fatal on a mismatch, because the lines below index the first two notifications.
    ASSERT_EQ(Codes(window.notifications), (std::vector<UINT>{TVN_SELCHANGEDW, TVN_SELCHANGEDW}));
    EXPECT_EQ(window.notifications[0].oldItem, nullptr);
    EXPECT_EQ(window.notifications[0].newItem, a);
    EXPECT_EQ(window.notifications[1].oldItem, a);
    EXPECT_EQ(window.notifications[1].newItem, b);
    EXPECT_EQ(window.Next(nullptr, TVGN_CARET), b);
    EXPECT_EQ(window.State(b) & TVIS_SELECTED, TVIS_SELECTED);
    EXPECT_EQ(window.State(a) & TVIS_SELECTED, 0u);
    // TVGN_NEXT is a relation for TVM_GETNEXTITEM and not a way to select, so the message fails
    // even though the item is valid.
    EXPECT_FALSE(SendMessageW(window.Tree(), TVM_SELECTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(a)));

    window.Delete(b);
    EXPECT_EQ(window.Next(nullptr, TVGN_CARET), nullptr) << "deleting the selected item clears the caret";
    EXPECT_TRUE(window.Select(a));
    // Null is a valid argument here: it clears the selection and reports success, unlike a stale
    // handle.
    EXPECT_TRUE(window.Select(nullptr));
    EXPECT_EQ(window.Next(nullptr, TVGN_CARET), nullptr);
}

TEST(TreeControl_ImageList, StoresTheHandleAndReturnsThePrevious)
{
    CTreeTestWindow window;
    // Made-up values are enough because these messages only store the handle and give it back.
    // They must not reach a function that uses the list.
    const auto first = reinterpret_cast<HIMAGELIST>(0x10);
    const auto second = reinterpret_cast<HIMAGELIST>(0x20);
    const HWND tree = window.Tree();
    // Zero means that no list was set before; the next call gets the first handle back as the
    // previous one.
    EXPECT_EQ(SendMessageW(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(first)), 0);
    EXPECT_EQ(SendMessageW(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(second)),
              reinterpret_cast<LRESULT>(first));
    EXPECT_EQ(SendMessageW(tree, TVM_GETIMAGELIST, TVSIL_NORMAL, 0), reinterpret_cast<LRESULT>(second));
    EXPECT_EQ(SendMessageW(tree, TVM_SETIMAGELIST, 2, reinterpret_cast<LPARAM>(first)), 0) << "unknown kind";
    EXPECT_EQ(SendMessageW(tree, TVM_GETIMAGELIST, 2, 0), 0);
}

TEST(TreeControl_Style, ExpandButtonOnlyWhileAnItemHasAChild)
{
    CTreeTestWindow window;
    const CSysTreeView* control = TreeControlFromWindow(window.Tree());
    const HTREEITEM top = window.Insert(TVI_ROOT, u"top");
    EXPECT_FALSE(control->ShowsExpandButton(top));
    const HTREEITEM child = window.Insert(top, u"child");
    const HTREEITEM grandchild = window.Insert(child, u"grandchild");
    EXPECT_TRUE(control->ShowsExpandButton(top));
    EXPECT_TRUE(control->ShowsExpandButton(child));
    // The button depends on the children an item has now, so it goes when the only child is
    // deleted.
    window.Delete(grandchild);
    EXPECT_FALSE(control->ShowsExpandButton(child));

    // Both changes below start from this saved style. The second one therefore puts
    // TVS_LINESATROOT back, and the missing button is then due to TVS_HASBUTTONS alone.
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(window.Tree(), GWL_STYLE));
    SetWindowLongPtrW(window.Tree(), GWL_STYLE, style & ~TVS_LINESATROOT);
    EXPECT_FALSE(control->ShowsExpandButton(top)) << "top-level buttons need TVS_LINESATROOT";
    SetWindowLongPtrW(window.Tree(), GWL_STYLE, style & ~TVS_HASBUTTONS);
    EXPECT_FALSE(control->ShowsExpandButton(top));
    // The control has to follow a style changed after its creation, so a value remembered from
    // then would fail here.
    EXPECT_EQ(control->Style(), style & ~TVS_HASBUTTONS);
}

LRESULT ForwardingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Global because a window procedure has no parameter for its own context. It must stay set while
// the forwarding procedure is installed, since messages are passed on through it.
WNDPROC g_treeProcedure = nullptr;
int g_forwarded = 0;

// Counts the message and hands it unchanged to the procedure that was installed before.
LRESULT ForwardingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    ++g_forwarded;
    return CallWindowProcW(g_treeProcedure, window, message, wParam, lParam);
}

TEST(TreeControl_Subclass, KeepsWorkingBehindAReplacedProcedure)
{
    CTreeTestWindow window;
    // GWL_USERDATA is for the program's use, so writing to it must not cut the control off from
    // its window.
    SetWindowLongPtrW(window.Tree(), GWL_USERDATA, 0x5555);
    g_forwarded = 0;
    g_treeProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window.Tree(), GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&ForwardingProcedure)));
    const HTREEITEM item = window.Insert(TVI_ROOT, u"item", 3);
    EXPECT_EQ(window.Get(item).lParam, 3);
    // The insert and the read send at least one message each; a lower bound allows for others that
    // pass through as well.
    EXPECT_GE(g_forwarded, 2);
    // The lookup has to find the control even though the window's current procedure is no longer
    // the control's own.
    EXPECT_NE(TreeControlFromWindow(window.Tree()), nullptr);
}

// The number in front of a label is the item's image, and each level is indented by two spaces.
// Items with a data word of 0 are marked as placeholders, with or without a label.
TEST(TreeDump_Format, IndentsMarksPlaceholdersAndEscapes)
{
    CTreeTestWindow window;
    const HTREEITEM root = window.Insert(TVI_ROOT, u"root", 1, TVI_LAST, 0);
    window.Insert(root, u"", 0, TVI_LAST, 0);
    // Covers the escapes: a backslash is doubled, newline and tab become \n and \t, and other
    // control characters become \x with two hex digits. The last letter is not escaped but written
    // as its UTF-8 bytes C3 A9.
    const HTREEITEM element = window.Insert(root, u"a\\b\n\t\x01\x7F\u00e9", 1, TVI_LAST, 1);
    // The inner insert runs first and its handle becomes the parent of "named", which puts that
    // item three levels below the root.
    window.Insert(window.Insert(element, u"deep", 2, TVI_LAST, 2), u"named", 0, TVI_LAST, 3);
    window.Insert(TVI_ROOT, u"second", 5, TVI_LAST, 5);
    EXPECT_EQ(DumpTree(window.Tree()),
              "0 root\n"
              "  0 <placeholder>\n"
              "  1 a\\\\b\\n\\t\\x01\\x7F\xC3\xA9\n"
              "    2 deep\n"
              "      3 named <placeholder>\n"
              "5 second\n");
    // A subtree dump begins with the item itself at no indentation and leaves out its siblings and
    // ancestors.
    EXPECT_EQ(DumpSubtree(window.Tree(), element),
              "1 a\\\\b\\n\\t\\x01\\x7F\xC3\xA9\n  2 deep\n    3 named <placeholder>\n");
}

}  // namespace
