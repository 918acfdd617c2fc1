// The item store's compact storage: labels packed into chunks and shared when short and repeated,
// image pairs kept in a table, data words' high halves in a table with an overflow beside it. Whatever the storage,
// every item answers its own label and images, through every sequence of inserts, changes and deletes.
#include "platform/treectrl/TreeControl.h"
#include "platform/treectrl/TreeItemStore.h"
#include "platform/treectrl/TreeLabelArena.h"
#include "platform/treectrl/TreeTestWindow.h"

#include <gtest/gtest.h>

#include <climits>
#include <list>
#include <random>
#include <ostream>
#include <string>
#include <vector>

namespace {

std::u16string Text(std::size_t length, char16_t first)
{
    std::u16string text(length, u'x');
    for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char16_t>(first + i % 23);
    return text;
}

struct LabelCase {
    const char* name;
    std::size_t length;
};

void PrintTo(const LabelCase& labelCase, std::ostream* out) { *out << labelCase.name; }

class TreeLabelArena_Lengths : public testing::TestWithParam<LabelCase> {};

// Lengths around the sharing limit, the chunk's long-label limit and the chunk itself.
TEST_P(TreeLabelArena_Lengths, EveryLabelReadsBackThroughStoresAndReleasesAround)
{
    CTreeLabelArena arena;
    const std::size_t length = GetParam().length;
    std::vector<std::pair<CTreeLabelArena::Ref, std::u16string>> stored;
    for (int i = 0; i < 40; ++i) {
        std::u16string text = Text(length + static_cast<std::size_t>(i % 3), static_cast<char16_t>(u'a' + i));
        CTreeLabelArena::Ref ref = 0;
        ASSERT_TRUE(arena.Store(text, ref));
        stored.emplace_back(ref, std::move(text));
        // Free every third one again, so that chunks empty and are used again in between.
        if (i % 3 == 2) {
            arena.Release(stored[stored.size() - 2].first);
            stored.erase(stored.end() - 2);
        }
    }
    for (const auto& [ref, text] : stored) EXPECT_EQ(arena.Text(ref), text);
    for (const auto& [ref, text] : stored) arena.Release(ref);
    CTreeLabelArena::Ref ref = 0;
    ASSERT_TRUE(arena.Store(u"after", ref));
    EXPECT_EQ(arena.Text(ref), u"after");
}

INSTANTIATE_TEST_SUITE_P(Lengths, TreeLabelArena_Lengths,
                         testing::Values(LabelCase{"One", 1}, LabelCase{"Shared", 23}, LabelCase{"PastShared", 25},
                                         LabelCase{"LongLimit", 4093}, LabelCase{"PastLongLimit", 4097},
                                         LabelCase{"AChunk", 32768}, LabelCase{"PastSixteenBits", 70000}),
                         [](const testing::TestParamInfo<LabelCase>& info) { return std::string(info.param.name); });

TEST(TreeLabelArena, TheEmptyLabelIsStoredNowhere)
{
    CTreeLabelArena arena;
    CTreeLabelArena::Ref ref = 123;
    ASSERT_TRUE(arena.Store(u"", ref));
    EXPECT_EQ(ref, CTreeLabelArena::kEmpty);
    EXPECT_EQ(arena.Text(ref), u"");
    arena.Release(ref);
}

TEST(TreeLabelArena, RepeatedShortLabelsShareOneCopyUntilTheLastGoes)
{
    CTreeLabelArena arena;
    CTreeLabelArena::Ref first = 0;
    CTreeLabelArena::Ref second = 0;
    CTreeLabelArena::Ref other = 0;
    ASSERT_TRUE(arena.Store(u"version", first));
    ASSERT_TRUE(arena.Store(u"version", second));
    ASSERT_TRUE(arena.Store(u"user", other));
    EXPECT_EQ(first, second);
    EXPECT_NE(first, other);
    arena.Release(first);
    EXPECT_EQ(arena.Text(second), u"version");
    arena.Release(second);
    arena.Release(other);
    // Everything went: the text now stored is not mistaken for what was there.
    CTreeLabelArena::Ref again = 0;
    ASSERT_TRUE(arena.Store(u"lat", again));
    EXPECT_EQ(arena.Text(again), u"lat");
}

// More labels of one length than the arena has places for recent labels, each differing from the
// others in one unit only: labels that meet in one place must be compared unit by unit.
TEST(TreeLabelArena, LabelsOfOneLengthThatDifferInOneUnitShareNothing)
{
    for (const std::size_t differing : {std::size_t{0}, std::size_t{3}, std::size_t{7}}) {
        CTreeLabelArena arena;
        std::vector<std::pair<CTreeLabelArena::Ref, std::u16string>> stored;
        for (char16_t unit = 0x100; unit < 0x100 + 3000; ++unit) {
            std::u16string label(8, u'x');
            label[differing] = unit;
            CTreeLabelArena::Ref ref = 0;
            ASSERT_TRUE(arena.Store(label, ref));
            stored.emplace_back(ref, label);
        }
        for (const auto& [ref, label] : stored) ASSERT_EQ(arena.Text(ref), label) << "differing at " << differing;
        for (const auto& entry : stored) arena.Release(entry.first);
    }
}

TEST(TreeItemStore_Labels, ChangingOneOfTwoEqualLabelsLeavesTheOther)
{
    CTreeTestWindow window;
    HTREEITEM first = window.Insert(TVI_ROOT, u"id");
    HTREEITEM second = window.Insert(TVI_ROOT, u"id");
    TVITEMW change{};
    change.mask = TVIF_TEXT;
    change.hItem = first;
    change.pszText = const_cast<char16_t*>(u"lon");
    ASSERT_TRUE(SendMessageW(window.Tree(), TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&change)));
    EXPECT_EQ(window.Label(first), u"lon");
    EXPECT_EQ(window.Label(second), u"id");
    window.Delete(second);
    EXPECT_EQ(window.Label(first), u"lon");
    EXPECT_EQ(window.Label(window.Insert(TVI_ROOT, u"id")), u"id");
}

TEST(TreeItemStore_Labels, LabelsSurviveTheDeletionOfTheirNeighboursInTheSameChunks)
{
    CTreeTestWindow window;
    window.recordNotifications = false;
    // Items kept at the top level are inserted between the children of parents that go again,
    // so that their labels share chunks with labels that are released and written over.
    std::vector<std::pair<HTREEITEM, std::u16string>> kept;
    for (int round = 0; round < 3; ++round) {
        HTREEITEM parent = window.Insert(TVI_ROOT, u"parent");
        for (int i = 0; i < 100000; ++i) {
            const std::u16string label = u"item " +
                                         Text(static_cast<std::size_t>(i % 40), static_cast<char16_t>(u'A' + round));
            if (i % 9973 == 0) kept.emplace_back(window.Insert(TVI_ROOT, (label + u" kept").c_str()), label + u" kept");
            window.Insert(parent, label.c_str());
        }
        window.Delete(parent);
    }
    ASSERT_EQ(window.Count(), kept.size());
    for (const auto& [item, label] : kept) EXPECT_EQ(window.Label(item), label);
}

// The sibling list keeps its last child in the first child's back link and the parent's count in
// the last child's forward link: after every insert at the front, in the middle or at the end,
// and every delete of the first, a middle or the last child, the count, walks both ways and the
// row access agree with a plain list.
TEST(TreeItemStore_Links, RandomInsertsAndDeletesKeepBothWalksAndTheRowsRight)
{
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        CTreeTestWindow window;
        window.recordNotifications = false;
        HTREEITEM parent = window.Insert(TVI_ROOT, u"parent");
        std::list<HTREEITEM> model;
        std::mt19937 random(seed);
        for (int step = 0; step < 3000; ++step) {
            const auto size = static_cast<int>(model.size());
            const int choice = static_cast<int>(random() % 10);
            if (choice < 6 || size == 0) {
                const int position = size == 0 ? 0 : static_cast<int>(random() % static_cast<unsigned>(size + 1));
                auto at = std::next(model.begin(), position);
                HTREEITEM after = position == 0 ? TVI_FIRST : *std::prev(at);
                if (position == size && random() % 2 == 0) after = TVI_LAST;
                HTREEITEM item = window.Insert(parent, u"c", step + 1, after);
                ASSERT_NE(item, nullptr);
                model.insert(at, item);
            } else {
                const int position = choice == 6   ? 0
                                     : choice == 7 ? size - 1
                                                   : static_cast<int>(random() % static_cast<unsigned>(size));
                auto at = std::next(model.begin(), position);
                ASSERT_TRUE(window.Delete(*at));
                model.erase(at);
            }
            ASSERT_EQ(TreeControlFromWindow(window.Tree())->ChildCount(parent), static_cast<int>(model.size()));
            if (step % 100 != 99) continue;
            const std::vector<HTREEITEM> expected(model.begin(), model.end());
            ASSERT_EQ(window.Children(parent), expected);
            ASSERT_EQ(window.ChildrenBackwards(parent), std::vector<HTREEITEM>(model.rbegin(), model.rend()));
            ASSERT_TRUE(RowsAgree(*TreeControlFromWindow(window.Tree()), parent, expected));
        }
    }
}

struct ImageCase {
    const char* name;
    int image;
    int selectedImage;
};

void PrintTo(const ImageCase& imageCase, std::ostream* out) { *out << imageCase.name; }

class TreeItemStore_Images : public testing::TestWithParam<ImageCase> {};

TEST_P(TreeItemStore_Images, ImagesOfAnyValueReadBackAndChange)
{
    CTreeTestWindow window;
    TVINSERTSTRUCTW insert{};
    insert.hParent = TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    insert.item.pszText = const_cast<char16_t*>(u"a");
    insert.item.iImage = GetParam().image;
    insert.item.iSelectedImage = GetParam().selectedImage;
    auto item =
        reinterpret_cast<HTREEITEM>(SendMessageW(window.Tree(), TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    HTREEITEM plain = window.Insert(TVI_ROOT, u"b", 1, TVI_LAST, 3);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(window.Get(item).iImage, GetParam().image);
    EXPECT_EQ(window.Get(item).iSelectedImage, GetParam().selectedImage);

    // Only the selected image changes; the image stays.
    TVITEMW change{};
    change.mask = TVIF_SELECTEDIMAGE;
    change.hItem = item;
    change.iSelectedImage = GetParam().image;
    ASSERT_TRUE(SendMessageW(window.Tree(), TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&change)));
    EXPECT_EQ(window.Get(item).iImage, GetParam().image);
    EXPECT_EQ(window.Get(item).iSelectedImage, GetParam().image);
    EXPECT_EQ(window.Get(plain).iImage, 3);
    EXPECT_EQ(window.Get(plain).iSelectedImage, 3);
}

INSTANTIATE_TEST_SUITE_P(Values, TreeItemStore_Images,
                         testing::Values(ImageCase{"Zero", 0, 0}, ImageCase{"Small", 2, 5},
                                         ImageCase{"Negative", -1, -2}, ImageCase{"PastSixteenBits", 70000, 65536},
                                         ImageCase{"Extremes", INT_MIN, INT_MAX}),
                         [](const testing::TestParamInfo<ImageCase>& info) { return std::string(info.param.name); });

TEST(TreeItemStore_Images, TheTableOfPairsFillsAndEmptiesWithTheTree)
{
    CTreeTestWindow window;
    window.recordNotifications = false;
    // Pair (0, 0) is always there; 65535 others fit beside it.
    for (int image = 1; image <= 65535; ++image)
        ASSERT_NE(window.Insert(TVI_ROOT, u"i", 1, TVI_LAST, image), nullptr) << image;
    EXPECT_EQ(window.Insert(TVI_ROOT, u"i", 1, TVI_LAST, 65536), nullptr);
    EXPECT_NE(window.Insert(TVI_ROOT, u"i", 1, TVI_LAST, 40000), nullptr);
    EXPECT_NE(window.Insert(TVI_ROOT, u"i", 1, TVI_LAST, 0), nullptr);
    EXPECT_EQ(window.Count(), 65537u);
    window.Delete(TVI_ROOT);
    HTREEITEM item = window.Insert(TVI_ROOT, u"i", 1, TVI_LAST, 65536);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(window.Get(item).iImage, 65536);
}

// More different high halves than the table holds: the later ones overflow, and every data word
// reads back through changes between the table and the overflow and the deletion of its item.
TEST(TreeItemStore_Data, EveryDataWordReadsBackPastTheTableOfHighHalves)
{
    CTreeTestWindow window;
    const auto word = [](std::uint64_t high, std::uint32_t low) { return static_cast<LPARAM>((high << 32) | low); };
    std::vector<std::pair<HTREEITEM, LPARAM>> items;
    for (std::uint64_t high = 0; high < 300; ++high) {
        const LPARAM data = word(high * 0x01010101u, static_cast<std::uint32_t>(high));
        items.push_back({window.Insert(TVI_ROOT, u"i", data), data});
    }
    // Values a program stores: small numbers, -1, pointers, and the extremes.
    for (const LPARAM data :
         {LPARAM{0}, LPARAM{-1}, LPARAM{42}, word(0x7FFF, 0x12345678), LPARAM{INT64_MIN}, LPARAM{INT64_MAX}})
        items.push_back({window.Insert(TVI_ROOT, u"v", data), data});
    for (const auto& [item, data] : items) ASSERT_EQ(window.Get(item).lParam, data);

    // Overflowed words move into the table's halves and back; deleting frees the overflow.
    TVITEMW change{};
    change.mask = TVIF_PARAM;
    for (std::size_t i = 0; i < items.size(); i += 2) {
        change.hItem = items[i].first;
        change.lParam = items[items.size() - 1 - i].second;
        ASSERT_TRUE(SendMessageW(window.Tree(), TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&change)));
        items[i].second = change.lParam;
    }
    for (std::size_t i = 1; i < items.size(); i += 3) {
        ASSERT_TRUE(window.Delete(items[i].first));
        items[i].first = nullptr;
    }
    for (const auto& [item, data] : items) {
        if (item) {
            ASSERT_EQ(window.Get(item).lParam, data);
        }
    }
    EXPECT_EQ(DeletedData(window.notifications).size(), (items.size() + 1) / 3);

    // An emptied tree starts a new table.
    window.Delete(TVI_ROOT);
    const HTREEITEM again = window.Insert(TVI_ROOT, u"i", word(0xABCD, 1));
    EXPECT_EQ(window.Get(again).lParam, word(0xABCD, 1));
}

}  // namespace
