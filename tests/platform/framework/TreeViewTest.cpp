// The framework's tree view copies the selected item's label by default, and offers Copy exactly
// while an item is selected.
#include <gtest/gtest.h>

#include <string>

#include "platform/framework/CommandIds.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/TreeView.h"
#include "platform/gui/headless/HeadlessUserInterface.h"

namespace {

class TreeViewCopy : public testing::Test {
protected:
    void SetUp() override
    {
        const RECT area{0, 0, 200, 200};
        ASSERT_TRUE(m_host.CreateEx(0, nullptr, u"host", WS_OVERLAPPED, area, nullptr, 0));
        m_view = new CTreeView;
        ASSERT_TRUE(m_view->CreateEx(0, nullptr, u"", AFX_WS_DEFAULT_VIEW, area, &m_host, AFX_IDW_PANE_FIRST));
    }
    void TearDown() override { m_host.DestroyWindow(); }

    bool CopyEnabled()
    {
        CCmdUI state(ID_EDIT_COPY);
        return m_view->OnCmdMsg(ID_EDIT_COPY, CN_UPDATE_COMMAND_UI, &state) && state.m_bEnabled;
    }

    CHeadlessUserInterface m_ui;
    CWnd m_host;
    CTreeView* m_view = nullptr;  // goes with its window
};

}  // namespace

TEST_F(TreeViewCopy, CopiesTheSelectedLabelWhole)
{
    const CTreeCtrl tree = m_view->GetTreeCtrl();
    EXPECT_FALSE(CopyEnabled()) << "an empty tree";
    const std::u16string label = u"line one\nline two \u00e9" + std::u16string(5000, u'x');
    HTREEITEM item = tree.InsertItem(TVIF_TEXT, label.c_str(), 0, 0, 0, 0, 0, TVI_ROOT, TVI_LAST);
    EXPECT_FALSE(CopyEnabled()) << "nothing selected";
    ASSERT_TRUE(tree.SelectItem(item));
    EXPECT_TRUE(CopyEnabled());
    m_view->SendMessage(WM_COMMAND, ID_EDIT_COPY, 0);
    EXPECT_TRUE(m_ui.ClipboardText().Str() == label);
    // Without a selection the command is refused and the clipboard keeps what it had.
    ASSERT_TRUE(tree.SelectItem(nullptr));
    m_ui.SetClipboardText(u"kept");
    m_view->SendMessage(WM_COMMAND, ID_EDIT_COPY, 0);
    EXPECT_EQ(m_ui.ClipboardText().ToUtf8(), "kept");
}
