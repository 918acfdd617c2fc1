#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/framework/CmdTarget.h"
#include "platform/framework/Object.h"

namespace {

std::vector<std::string> g_calls;

class CBaseTarget : public CCmdTarget {
    DECLARE_DYNCREATE(CBaseTarget)

public:
    void OnShared() { g_calls.push_back("base shared"); }
    void OnBaseOnly() { g_calls.push_back("base only"); }

    DECLARE_MESSAGE_MAP()
};

class CDerivedTarget : public CBaseTarget {
    DECLARE_DYNCREATE(CDerivedTarget)

public:
    void OnShared() { g_calls.push_back("derived shared"); }

    DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(CBaseTarget, CCmdTarget)
IMPLEMENT_DYNCREATE(CDerivedTarget, CBaseTarget)

BEGIN_MESSAGE_MAP(CBaseTarget, CCmdTarget)
    ON_COMMAND(100, OnShared)
    ON_COMMAND(101, OnBaseOnly)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CDerivedTarget, CBaseTarget)
    ON_COMMAND(100, OnShared)
END_MESSAGE_MAP()

}  // namespace

TEST(MessageMap, OwnEntriesComeFirstThenTheBaseChain)
{
    g_calls.clear();
    CDerivedTarget target;
    EXPECT_TRUE(target.OnCmdMsg(100, CN_COMMAND, nullptr));
    EXPECT_TRUE(target.OnCmdMsg(101, CN_COMMAND, nullptr));
    EXPECT_FALSE(target.OnCmdMsg(102, CN_COMMAND, nullptr));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"derived shared", "base only"}));
    // Asking whether a handler exists runs none.
    EXPECT_TRUE(target.OnCmdMsg(101, CN_UPDATE_COMMAND_UI, nullptr));
    EXPECT_EQ(g_calls.size(), 2u);
}

TEST(RuntimeClass, RecordsCreateObjectsAndTestKinds)
{
    const CRuntimeClass* record = RUNTIME_CLASS(CDerivedTarget);
    EXPECT_STREQ(record->m_lpszClassName, "CDerivedTarget");
    EXPECT_EQ(record->m_nObjectSize, static_cast<int>(sizeof(CDerivedTarget)));
    EXPECT_EQ(record->m_wSchema, 0xFFFFu);
    EXPECT_EQ(record->GetBaseClass(), RUNTIME_CLASS(CBaseTarget));

    CObject* made = record->CreateObject();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CBaseTarget)));
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CCmdTarget)));
    EXPECT_NE(DYNAMIC_DOWNCAST(CDerivedTarget, made), nullptr);
    delete made;

    CBaseTarget base;
    EXPECT_FALSE(base.IsKindOf(RUNTIME_CLASS(CDerivedTarget)));
    EXPECT_EQ(DYNAMIC_DOWNCAST(CDerivedTarget, &base), nullptr);
    EXPECT_EQ(RUNTIME_CLASS(CCmdTarget)->CreateObject(), nullptr);
}

TEST(WaitCursor, IsCountedAndShownWhileAnyBeginIsOpen)
{
    const int before = AfxGetWaitCursorCount();
    {
        CWaitCursor outer;
        CWaitCursor inner;
        EXPECT_EQ(AfxGetWaitCursorCount(), before + 2);
    }
    EXPECT_EQ(AfxGetWaitCursorCount(), before);
    EXPECT_EQ(AfxDoWaitCursor(-1), 0) << "an unmatched end never goes below 0";
}
