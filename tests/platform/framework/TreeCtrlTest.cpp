// The framework's tree wrapper reads a label with one read of its known length, whatever its
// length, and says when it cannot.
#include <gtest/gtest.h>

#include <string>

#include "platform/framework/TreeCtrl.h"

namespace {

struct LabelCase {
    const char* name;
    std::size_t length;
};

void PrintTo(const LabelCase& row, std::ostream* out) { *out << row.name; }

class TreeCtrlLabel : public testing::TestWithParam<LabelCase> {
protected:
    void SetUp() override
    {
        InitTreeViewControl();
        m_window = CreateWindowExW(0, WC_TREEVIEWW, u"", WS_CHILD, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_window, nullptr);
    }
    void TearDown() override { DestroyWindow(m_window); }

    HWND m_window = nullptr;
};

}  // namespace

// A regression row for each way the old doubling read went wrong: at the stack buffer's edge,
// one past it, and a label many times larger.
TEST_P(TreeCtrlLabel, ComesBackWhole)
{
    std::u16string label;
    for (std::size_t i = 0; i < GetParam().length; ++i) label.push_back(static_cast<char16_t>(u'a' + i % 26));
    const CTreeCtrl tree(m_window);
    HTREEITEM item = tree.InsertItem(TVIF_TEXT, label.c_str(), 0, 0, 0, 0, 0, TVI_ROOT, TVI_LAST);
    ASSERT_NE(item, nullptr);
    CString text(u"stale");
    EXPECT_TRUE(tree.GetItemText(item, text));
    EXPECT_TRUE(text.Str() == label) << "length " << text.Str().size();
    EXPECT_TRUE(tree.GetItemText(item).Str() == label);
}

INSTANTIATE_TEST_SUITE_P(Lengths, TreeCtrlLabel,
                         testing::Values(LabelCase{"Empty", 0}, LabelCase{"FillsTheStackBuffer", 255},
                                         LabelCase{"OnePastTheStackBuffer", 256}, LabelCase{"Long", 3'000'000}),
                         [](const testing::TestParamInfo<LabelCase>& info) { return std::string(info.param.name); });

TEST_F(TreeCtrlLabel, AnItemThatDoesNotExistHasNoLabel)
{
    const CTreeCtrl tree(m_window);
    HTREEITEM item = tree.InsertItem(TVIF_TEXT, u"gone", 0, 0, 0, 0, 0, TVI_ROOT, TVI_LAST);
    ASSERT_TRUE(tree.DeleteItem(item));
    CString text(u"stale");
    EXPECT_FALSE(tree.GetItemText(item, text));
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_FALSE(tree.GetItemText(nullptr, text));
}
