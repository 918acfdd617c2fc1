// Placeholders: the empty first child a program puts under an item so that it can be expanded.
// The control keeps one without a record until something needs it as a full item, and nothing it
// answers may show that. Each case runs the same use on two trees of the same shape, one whose
// placeholders are kept without records and one whose placeholders are full items from the
// start, and compares everything the parent window, the messages and an observer see.
#include "platform/treectrl/TreeControl.h"
#include "platform/treectrl/TreeTestWindow.h"

#include "platform/win/Unicode.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kParentImage = 3;

// An item's name for a transcript, the same in both trees: its label, or "~" and its parent's
// label for an empty one; "gone" for what is no item.
std::string NameOf(const CSysTreeView& control, HTREEITEM item)
{
    if (!item) return "null";
    if (!control.IsItem(item)) return "gone";
    const std::u16string_view label = control.LabelOf(item);
    if (!label.empty()) return Utf16ToUtf8(label);
    const HTREEITEM parent = control.ParentOf(item);
    return "~" + (parent ? Utf16ToUtf8(control.LabelOf(parent)) : std::string("root"));
}

// The observer's reports, each with what the read access then answers for the whole tree.
class CTranscriptObserver : public ITreeObserver {
public:
    explicit CTranscriptObserver(const CSysTreeView& control) : m_control(control) {}

    std::string log;

    void OnItemsInserting(HTREEITEM parent, int first, int count) override { Note("inserting", parent, first, count); }
    void OnItemsInserted(HTREEITEM parent, int first, int count) override { Note("inserted", parent, first, count); }
    void OnItemsRemoving(HTREEITEM parent, int first, int count) override { Note("removing", parent, first, count); }
    void OnItemsRemoved(HTREEITEM parent, int first, int count) override
    {
        // Read nothing between the two removal reports; after the second, the tree again.
        log += "removed " + NameOf(m_control, parent) + " " + std::to_string(first) + " " + std::to_string(count) +
               "\n" + Reported();
    }
    void OnItemChanged(HTREEITEM item) override { log += "changed " + NameOf(m_control, item) + "\n"; }
    void OnItemExpandedChanged(HTREEITEM item, bool expanded) override
    {
        log += "expanded " + NameOf(m_control, item) + " " + std::to_string(expanded) + "\n";
    }
    void OnSelectionChanged(HTREEITEM, HTREEITEM current) override
    {
        log += "selection " + NameOf(m_control, current) + "\n";
    }
    void OnImageListChanged(HIMAGELIST) override {}
    void OnControlDestroyed() override { log += "destroyed\n"; }

    // The reported tree by every read a backend makes: the walk, each level by ForEachReportedChild
    // and by rows, and each item's fields; keys checked to be distinct and below the limit.
    std::string Reported() const
    {
        std::string out;
        std::set<std::uint32_t> keys;
        m_control.WalkReported(
            [&](HTREEITEM item, std::uint32_t key, UINT state, std::uint32_t depth, std::uint32_t row) {
                out += std::string(2 * depth, ' ') + NameOf(m_control, item) + " row=" + std::to_string(row) +
                       " state=" + std::to_string(state) + " image=" + std::to_string(m_control.ImageOf(item)) + "/" +
                       std::to_string(m_control.SelectedImageOf(item)) +
                       " children=" + std::to_string(m_control.ChildCount(item)) + "\n";
                EXPECT_EQ(key, m_control.KeyOf(item));
                EXPECT_LT(key, m_control.KeyLimit());
                EXPECT_TRUE(keys.insert(key).second) << "key " << key << " given twice";
                EXPECT_EQ(static_cast<std::uint32_t>(m_control.RowOf(item)), row);
                EXPECT_TRUE(m_control.IsReported(item));
                EXPECT_EQ(m_control.StateOf(item), state);
                std::vector<HTREEITEM> children;
                for (HTREEITEM child = m_control.FirstChildOf(item); child; child = m_control.NextSiblingOf(child))
                    children.push_back(child);
                std::vector<HTREEITEM> visited;
                m_control.ForEachReportedChild(item, [&](HTREEITEM child, bool hasChildren) {
                    visited.push_back(child);
                    EXPECT_EQ(hasChildren, m_control.HasChildren(child));
                });
                EXPECT_EQ(visited, children);
                EXPECT_TRUE(RowsAgree(m_control, item, children));
                return CSysTreeView::WalkStep::Into;
            });
        return out;
    }

private:
    void Note(const char* what, HTREEITEM parent, int first, int count)
    {
        log += std::string(what) + " " + NameOf(m_control, parent) + " " + std::to_string(first) + " " +
               std::to_string(count) + "\n" + Reported();
    }

    const CSysTreeView& m_control;
};

// The items of a case's tree: a [p, x] and b [q], with p and q placeholders.
struct Items {
    HTREEITEM a = nullptr;
    HTREEITEM p = nullptr;
    HTREEITEM x = nullptr;
    HTREEITEM b = nullptr;
    HTREEITEM q = nullptr;
};

class CCaseTree {
public:
    // `fullPlaceholders`: each placeholder is inserted once, deleted and inserted again, which
    // makes the second a full item (an item has one placeholder without a record in its life).
    CCaseTree(bool fullPlaceholders, bool observed)
        : m_fullPlaceholders(fullPlaceholders), m_control(*TreeControlFromWindow(window.Tree())), m_observer(m_control)
    {
        if (observed) SetTreeObserver(window.Tree(), &m_observer);
        // Named while sent: an item being deleted is still readable then.
        window.onNotify = [this](const NMTREEVIEWW& n) {
            const TVITEMW& item = n.hdr.code == TVN_DELETEITEMW ? n.itemOld : n.itemNew;
            notified += "notify " + std::to_string(n.hdr.code) + " action=" + std::to_string(n.action) +
                        " old=" + Name(n.itemOld.hItem) + " new=" + Name(n.itemNew.hItem) +
                        " data=" + std::to_string(item.lParam) + " state=" + std::to_string(item.state) +
                        " image=" + std::to_string(item.iImage) + "/" + std::to_string(item.iSelectedImage) + "\n";
            return hook ? hook(n) : LRESULT{0};
        };
        items.a = window.Insert(TVI_ROOT, u"a", 10, TVI_LAST, kParentImage);
        items.p = InsertPlaceholder(items.a);
        items.x = window.Insert(items.a, u"x", 11);
        items.b = window.Insert(TVI_ROOT, u"b", 12, TVI_LAST, kParentImage);
        items.q = InsertPlaceholder(items.b);
        // The set-up goes out as one batch before the case starts.
        SendMessageW(window.Tree(), TVM_GETCOUNT, 0, 0);
        notified.clear();
        m_observer.log.clear();
    }
    ~CCaseTree() { SetTreeObserver(window.Tree(), nullptr); }

    // An empty child with the parent's images and data word 0, as the program makes it.
    HTREEITEM InsertPlaceholder(HTREEITEM parent)
    {
        const int image = window.Get(parent).iImage;
        HTREEITEM placeholder = window.Insert(parent, u"", 0, TVI_LAST, image);
        if (m_fullPlaceholders && placeholder) {
            // What the first insert sent and reported stands for the second's.
            const std::string notifiedBefore = notified;
            const std::string reportsBefore = m_observer.log;
            window.Delete(placeholder);
            placeholder = window.Insert(parent, u"", 0, TVI_LAST, image);
            notified = notifiedBefore;
            m_observer.log = reportsBefore;
        }
        return placeholder;
    }

    std::string Name(HTREEITEM item) const { return NameOf(m_control, item); }
    // What a backend reads now, also inside a message, where rows may not be reported yet.
    std::string ReadNow() const { return m_observer.Reported(); }

    // Everything the parent window was sent, what the messages answer for every item, and the
    // observer's reports.
    std::string Transcript() const
    {
        std::string out = notified;
        out += "count=" + std::to_string(window.Count()) + " caret=" + Name(window.Next(nullptr, TVGN_CARET)) + "\n";
        // Every item by TVGN_CHILD and TVGN_NEXT, each with its other links and its fields.
        std::vector<std::pair<HTREEITEM, int>> stack{{window.Next(nullptr, TVGN_ROOT), 0}};
        while (!stack.empty()) {
            const auto [item, depth] = stack.back();
            stack.pop_back();
            if (!item) continue;
            std::u16string label;
            const TVITEMW fields = window.Get(item, &label);
            out +=
                std::string(2 * depth, ' ') + Name(item) + " label=" + Utf16ToUtf8(label) + " length=" +
                std::to_string(SendMessageW(window.Tree(), TVM_GETITEMTEXTLENGTHW, 0, reinterpret_cast<LPARAM>(item))) +
                " data=" + std::to_string(fields.lParam) + " state=" + std::to_string(fields.state) +
                " image=" + std::to_string(fields.iImage) + "/" + std::to_string(fields.iSelectedImage) +
                " children=" + std::to_string(fields.cChildren) + " parent=" + Name(window.Next(item, TVGN_PARENT)) +
                " previous=" + Name(window.Next(item, TVGN_PREVIOUS)) + "\n";
            stack.push_back({window.Next(item, TVGN_NEXT), depth});
            stack.push_back({window.Next(item, TVGN_CHILD), depth + 1});
        }
        return out + "observer:\n" + m_observer.log + "now:\n" + m_observer.Reported();
    }

    BOOL Read(HTREEITEM item) const
    {
        TVITEMW fields{};
        fields.mask = TVIF_PARAM;
        fields.hItem = item;
        return static_cast<BOOL>(SendMessageW(window.Tree(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&fields)));
    }

    CTreeTestWindow window;
    Items items;
    // Run inside each notification; its answer is sent back.
    std::function<LRESULT(const NMTREEVIEWW&)> hook;
    std::string notified;

private:
    bool m_fullPlaceholders;
    const CSysTreeView& m_control;
    CTranscriptObserver m_observer;
};

// A use of the tree; `out` gets what the messages return.
struct PlaceholderCase {
    const char* name;
    std::function<void(CCaseTree& tree, std::string& out)> use;
};

void PrintTo(const PlaceholderCase& row, std::ostream* out) { *out << row.name; }

BOOL SetFields(const CCaseTree& tree, HTREEITEM item, UINT mask, const char16_t* text, int image, LPARAM data,
               UINT state)
{
    TVITEMW fields{};
    fields.mask = mask;
    fields.hItem = item;
    fields.pszText = const_cast<LPWSTR>(text);
    fields.iImage = image;
    fields.iSelectedImage = image;
    fields.lParam = data;
    fields.state = state;
    fields.stateMask = 0xFFFF;
    return static_cast<BOOL>(SendMessageW(tree.window.Tree(), TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&fields)));
}

std::string Inserted(const CCaseTree& tree, HTREEITEM item) { return "inserted " + tree.Name(item) + "\n"; }
std::string Result(const char* what, LRESULT result) { return std::string(what) + "=" + std::to_string(result) + "\n"; }

class TreePlaceholderUse : public ::testing::TestWithParam<PlaceholderCase> {};

TEST_P(TreePlaceholderUse, AnswersAsAFullItemWouldBeforeAndAfterAndAtDeletion)
{
    for (const bool observed : {false, true}) {
        SCOPED_TRACE(observed ? "with an observer" : "without an observer");
        CCaseTree kept(false, observed);
        CCaseTree full(true, observed);
        ASSERT_EQ(kept.Transcript(), full.Transcript()) << "before the use";
        std::string keptResults;
        std::string fullResults;
        GetParam().use(kept, keptResults);
        GetParam().use(full, fullResults);
        EXPECT_EQ(keptResults, fullResults);
        EXPECT_EQ(kept.Transcript(), full.Transcript()) << "after the use";
        // Deleting everything reports each item once, with its fields, in the same order.
        kept.notified.clear();
        full.notified.clear();
        kept.window.Delete(TVI_ROOT);
        full.window.Delete(TVI_ROOT);
        EXPECT_EQ(kept.Transcript(), full.Transcript()) << "after deleting every item";
        for (HTREEITEM item : {kept.items.p, kept.items.q}) {
            EXPECT_FALSE(kept.window.Delete(item)) << "a deleted placeholder's handle is refused";
            EXPECT_FALSE(kept.Read(item));
        }
    }
}

// The program's own expansion: the handler deletes the placeholder and fills the item.
LRESULT FillOnExpanding(CCaseTree& tree, const NMTREEVIEWW& notification)
{
    if (notification.hdr.code != TVN_ITEMEXPANDINGW || notification.action != TVE_EXPAND) return 0;
    const HTREEITEM item = notification.itemNew.hItem;
    const HTREEITEM first = tree.window.Next(item, TVGN_CHILD);
    if (first && tree.window.Get(first).lParam == 0) {
        tree.window.Delete(first);
        const HTREEITEM child = tree.window.Insert(item, u"child", 20, TVI_LAST, kParentImage);
        tree.InsertPlaceholder(child);
    }
    return 0;
}

INSTANTIATE_TEST_SUITE_P(
    Uses, TreePlaceholderUse,
    ::testing::Values(
        PlaceholderCase{"OnlyRead", [](CCaseTree&, std::string&) {}},
        PlaceholderCase{"ChildInsertedUnderIt",
                        [](CCaseTree& tree, std::string& out) {
                            out += Inserted(tree, tree.window.Insert(tree.items.p, u"c", 5));
                            out += Inserted(tree, tree.window.Insert(tree.items.q, u"d", 6, TVI_FIRST));
                        }},
        PlaceholderCase{"SiblingInsertedFirst",
                        [](CCaseTree& tree, std::string& out) {
                            out += Inserted(tree, tree.window.Insert(tree.items.a, u"f", 5, TVI_FIRST));
                            out += Inserted(tree, tree.window.Insert(tree.items.b, u"g", 6, TVI_FIRST));
                        }},
        PlaceholderCase{"SiblingInsertedRightAfterIt",
                        [](CCaseTree& tree, std::string& out) {
                            out += Inserted(tree, tree.window.Insert(tree.items.a, u"y", 5, tree.items.p));
                            out += Inserted(tree, tree.window.Insert(tree.items.b, u"z", 6, tree.items.q));
                            out += Inserted(tree, tree.window.Insert(tree.items.b, u"w", 7, tree.items.p));
                        }},
        PlaceholderCase{"SiblingAppended",
                        [](CCaseTree& tree, std::string& out) {
                            out += Inserted(tree, tree.window.Insert(tree.items.b, u"z", 6));
                        }},
        PlaceholderCase{"TextSet",
                        [](CCaseTree& tree, std::string& out) {
                            out += Result("set", SetFields(tree, tree.items.p, TVIF_TEXT, u"t", 0, 0, 0));
                            out += Result("set", SetFields(tree, tree.items.q, TVIF_TEXT, u"", 0, 0, 0));
                            out += Result("callback", SetFields(tree, tree.items.q, TVIF_TEXT, LPSTR_TEXTCALLBACKW, 0,
                                                                0, 0));
                        }},
        PlaceholderCase{"DataWordSet",
                        [](CCaseTree& tree, std::string& out) {
                            out += Result("zero", SetFields(tree, tree.items.q, TVIF_PARAM, nullptr, 0, 0, 0));
                            out += Result("seven", SetFields(tree, tree.items.p, TVIF_PARAM, nullptr, 0, 7, 0));
                        }},
        PlaceholderCase{"ImagesSet",
                        [](CCaseTree& tree, std::string& out) {
                            out += Result("same", SetFields(tree, tree.items.q, TVIF_IMAGE | TVIF_SELECTEDIMAGE,
                                                            nullptr, kParentImage, 0, 0));
                            out += Result("other", SetFields(tree, tree.items.p, TVIF_IMAGE, nullptr, 5, 0, 0));
                        }},
        PlaceholderCase{"StateSet",
                        [](CCaseTree& tree, std::string& out) {
                            out += Result("none", SetFields(tree, tree.items.q, TVIF_STATE, nullptr, 0, 0, 0));
                            out += Result("overlay", SetFields(tree, tree.items.p, TVIF_STATE, nullptr, 0, 0, 0x0100));
                            out += Result("expanded", SetFields(tree, tree.items.q, TVIF_STATE, nullptr, 0, 0,
                                                                TVIS_EXPANDED));
                        }},
        PlaceholderCase{"ParentImagesChanged",
                        [](CCaseTree& tree, std::string& out) {
                            out += Result("a", SetFields(tree, tree.items.a, TVIF_IMAGE, nullptr, 6, 0, 0));
                            out += Result("b", SetFields(tree, tree.items.b, TVIF_TEXT, u"bb", 0, 0, 0));
                        }},
        PlaceholderCase{"Selected",
                        [](CCaseTree& tree, std::string& out) {
                            out += Result("select", tree.window.Select(tree.items.p));
                            out += Result("delete", tree.window.Delete(tree.items.p));
                            out += Result("select", tree.window.Select(tree.items.q));
                        }},
        PlaceholderCase{"ExpandedAndCollapsed",
                        [](CCaseTree& tree, std::string& out) {
                            out += Result("expand", tree.window.Expand(tree.items.p, TVE_EXPAND));
                            out += Result("toggle", tree.window.Expand(tree.items.q, TVE_TOGGLE));
                            out += Result("collapse", tree.window.Expand(tree.items.q, TVE_COLLAPSE));
                        }},
        PlaceholderCase{"ParentExpandedByTheProgramsHandler",
                        [](CCaseTree& tree, std::string& out) {
                            tree.hook = [&tree](const NMTREEVIEWW& n) { return FillOnExpanding(tree, n); };
                            out += Result("a", tree.window.Expand(tree.items.a, TVE_EXPAND));
                            out += Result("b", tree.window.Expand(tree.items.b, TVE_EXPAND));
                            out += Result("again", tree.window.Expand(tree.items.b, TVE_EXPAND));
                        }},
        PlaceholderCase{"InsertedUnderAReportedLeafAndReadBeforeItIsReported",
                        [](CCaseTree& tree, std::string& out) {
                            tree.hook = [&tree, &out](const NMTREEVIEWW& n) {
                                if (n.hdr.code != TVN_ITEMEXPANDINGW) return LRESULT{0};
                                // The placeholder alone, then with a sibling, is the range not
                                // reported yet; an insert elsewhere reports it.
                                const HTREEITEM x = n.itemNew.hItem;
                                tree.InsertPlaceholder(x);
                                out += tree.ReadNow();
                                tree.window.Insert(x, u"y", 5);
                                out += tree.ReadNow();
                                tree.window.Insert(tree.items.b, u"z", 6, TVI_FIRST);
                                out += tree.ReadNow();
                                return LRESULT{0};
                            };
                            out += Result("expand", tree.window.Expand(tree.items.x, TVE_EXPAND));
                        }},
        PlaceholderCase{"Deleted",
                        [](CCaseTree& tree, std::string& out) {
                            out += Result("p", tree.window.Delete(tree.items.p));
                            out += Result("again", tree.window.Delete(tree.items.p));
                            out += Result("read", tree.Read(tree.items.p));
                            out += Result("length", SendMessageW(tree.window.Tree(), TVM_GETITEMTEXTLENGTHW, 0,
                                                                 reinterpret_cast<LPARAM>(tree.items.p)));
                            out += Result("set", SetFields(tree, tree.items.p, TVIF_PARAM, nullptr, 0, 0, 0));
                            out += Result("expand", tree.window.Expand(tree.items.p, TVE_EXPAND));
                            out += Result("select", tree.window.Select(tree.items.p));
                            out += Inserted(tree, tree.window.Insert(tree.items.p, u"c", 5));
                            out += Inserted(tree, tree.window.Insert(tree.items.a, u"c", 5, tree.items.p));
                            out += Result("next", tree.window.Next(tree.items.p, TVGN_NEXT) != nullptr);
                            // A second placeholder under the same item, then one under an item without.
                            out += Inserted(tree, tree.InsertPlaceholder(tree.items.a));
                            const HTREEITEM n = tree.window.Insert(TVI_ROOT, u"n", 1, TVI_LAST, kParentImage);
                            out += Inserted(tree, tree.InsertPlaceholder(n));
                        }},
        PlaceholderCase{"DeletedWithItsParent",
                        [](CCaseTree& tree, std::string& out) {
                            out += Result("b", tree.window.Delete(tree.items.b));
                            out += Result("q", tree.window.Delete(tree.items.q));
                            out += Result("parent", tree.window.Next(tree.items.q, TVGN_PARENT) != nullptr);
                        }},
        PlaceholderCase{"ChangedInsideItsOwnDeletion",
                        [](CCaseTree& tree, std::string& out) {
                            tree.hook = [&tree](const NMTREEVIEWW& n) {
                                if (n.hdr.code == TVN_DELETEITEMW && n.itemOld.lParam == 0)
                                    SetFields(tree, n.itemOld.hItem, TVIF_TEXT | TVIF_PARAM, u"late", 0, 9, 0);
                                return LRESULT{0};
                            };
                            out += Result("p", tree.window.Delete(tree.items.p));
                            out += Result("b", tree.window.Delete(tree.items.b));
                        }},
        PlaceholderCase{"PlaceholderShapedItemsThatAreNot",
                        [](CCaseTree& tree, std::string& out) {
                            // At the top level, with other images, with a data word, under a
                            // placeholder, and under an item with children: all full items.
                            out += Inserted(tree, tree.window.Insert(TVI_ROOT, u"", 0, TVI_LAST, 0));
                            const HTREEITEM m = tree.window.Insert(TVI_ROOT, u"m", 1, TVI_LAST, kParentImage);
                            out += Inserted(tree, tree.window.Insert(m, u"", 0, TVI_LAST, 4));
                            const HTREEITEM n = tree.window.Insert(TVI_ROOT, u"n", 1, TVI_LAST, kParentImage);
                            out += Inserted(tree, tree.window.Insert(n, u"", 8, TVI_LAST, kParentImage));
                            out += Inserted(tree, tree.window.Insert(tree.items.q, u"", 0, TVI_LAST, kParentImage));
                            out += Inserted(tree, tree.window.Insert(tree.items.a, u"", 0, TVI_LAST, kParentImage));
                        }}),
    [](const auto& info) { return std::string(info.param.name); });

// A placeholder's handle comes from its parent's slot and generation: it must never name a later
// placeholder, neither under the same item nor under a later item in the same slot, also when
// that slot's generation reaches its end.
TEST(TreePlaceholder_Handles, AreNeverAnsweredAgainAfterTheirPlaceholderOrItsParentIsGone)
{
    CTreeItemStore store;
    using Slot = CTreeItemStore::Slot;
    std::set<HTREEITEM> seen;
    std::vector<HTREEITEM> gone;
    const auto expectGone = [&] {
        for (HTREEITEM handle : gone) {
            EXPECT_EQ(store.Resolve(handle), CTreeItemStore::kNone);
            EXPECT_EQ(store.PlaceholderParent(handle), CTreeItemStore::kNone);
        }
    };
    const auto newParent = [&] {
        const Slot parent = store.Allocate(u"p");
        store.Link(parent, CTreeItemStore::kRootSlot, CTreeItemStore::kNone);
        return parent;
    };
    const auto freeItem = [&](Slot slot) {
        store.Unlink(slot);
        store.Free(slot);
    };

    Slot parent = newParent();
    const Slot firstSlot = parent;
    // Deleted, and then a second placeholder under the same item, which needs a record.
    store.AddPlaceholder(parent);
    HTREEITEM handle = store.PlaceholderHandle(parent);
    EXPECT_EQ(store.PlaceholderParent(handle), parent);
    store.RemovePlaceholder(parent);
    gone.push_back(handle);
    EXPECT_FALSE(store.CanAddPlaceholder(parent));
    expectGone();

    // Realised, then deleted with its parent; the slot's next item gets a handle of its own.
    freeItem(parent);
    parent = newParent();
    ASSERT_EQ(parent, firstSlot) << "the freed slot is reused";
    store.AddPlaceholder(parent);
    handle = store.PlaceholderHandle(parent);
    EXPECT_TRUE(seen.insert(handle).second);
    const Slot realised = store.RealisePlaceholder(parent);
    ASSERT_NE(realised, CTreeItemStore::kNone);
    EXPECT_EQ(store.Resolve(handle), realised);
    EXPECT_EQ(store.HandleOf(realised), handle);
    EXPECT_EQ(store.KeyOf(realised), CTreeItemStore::PlaceholderKey(parent));
    freeItem(realised);
    freeItem(parent);
    gone.push_back(handle);
    expectGone();

    // The slot's last generation, then a wrap: the slot is retired and the next item gets another.
    parent = newParent();
    ASSERT_EQ(parent, firstSlot);
    store.At(parent).generation = 0xFFFF;
    store.AddPlaceholder(parent);
    handle = store.PlaceholderHandle(parent);
    EXPECT_TRUE(seen.insert(handle).second);
    EXPECT_EQ(store.PlaceholderParent(handle), parent);
    EXPECT_EQ(store.PlaceholderCount(), 1u);
    freeItem(parent);
    EXPECT_EQ(store.PlaceholderCount(), 0u) << "the placeholder goes with its parent";
    gone.push_back(handle);
    parent = newParent();
    EXPECT_NE(parent, firstSlot) << "a slot whose generation wrapped is not used again";
    store.AddPlaceholder(parent);
    EXPECT_TRUE(seen.insert(store.PlaceholderHandle(parent)).second);
    expectGone();
}

}  // namespace
