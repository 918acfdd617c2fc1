#include <gtest/gtest.h>

#include <ostream>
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

// Window messages and notifications, as a window's own procedure looks them up: the base map
// handles WM_PAINT and notification 5 from control 7, the derived one WM_CLOSE and notification 5
// from control 8.
class CPaintingTarget : public CCmdTarget {
public:
    void OnPaint() { g_calls.push_back("base paint"); }
    void OnSeven(NMHDR*, LRESULT*) { g_calls.push_back("base seven"); }

    DECLARE_MESSAGE_MAP()
};

class CClosingTarget : public CPaintingTarget {
public:
    void OnClose() { g_calls.push_back("derived close"); }
    void OnEight(NMHDR*, LRESULT*) { g_calls.push_back("derived eight"); }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPaintingTarget, CCmdTarget)
ON_WM_PAINT()
ON_NOTIFY(5, 7, OnSeven)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CClosingTarget, CPaintingTarget)
ON_WM_CLOSE()
ON_NOTIFY(5, 8, OnEight)
END_MESSAGE_MAP()

struct LookupCase {
    const char* name;
    bool derived;  // asked of a CClosingTarget, else of a CPaintingTarget
    UINT message;
    UINT code;
    UINT id;
    const char* handler;  // the call the entry makes, or null for no entry
};

void PrintTo(const LookupCase& row, std::ostream* out) { *out << row.name; }

class MessageLookupTest : public testing::TestWithParam<LookupCase> {};

}  // namespace

// Most messages a window gets are in no map; those that are must be found along the whole chain,
// only along the chain of the class asked, and only for the code and the id of their entry.
TEST_P(MessageLookupTest, FindsTheFirstMatchingEntryOfTheChainAsked)
{
    const LookupCase& row = GetParam();
    g_calls.clear();
    CPaintingTarget base;
    CClosingTarget derived;
    CCmdTarget& target = row.derived ? static_cast<CCmdTarget&>(derived) : base;
    // Twice: the second answer comes from what the first search kept.
    for (int time = 0; time < 2; ++time) {
        const MessageMapEntry* entry = target.FindMessageEntry(row.message, row.code, row.id);
        if (!row.handler) {
            EXPECT_EQ(entry, nullptr);
            continue;
        }
        ASSERT_NE(entry, nullptr);
        LRESULT result = -1;
        EXPECT_TRUE(entry->thunk(target, row.message, 0, 0, &result));
    }
    EXPECT_EQ(g_calls, row.handler ? std::vector<std::string>(2, row.handler) : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    MessageMap, MessageLookupTest,
    testing::Values(LookupCase{"OwnEntry", true, WM_CLOSE, 0, 0, "derived close"},
                    LookupCase{"BaseEntry", true, WM_PAINT, 0, 0, "base paint"},
                    LookupCase{"BaseOwnEntry", false, WM_PAINT, 0, 0, "base paint"},
                    LookupCase{"DerivedEntryNotInTheBase", false, WM_CLOSE, 0, 0, nullptr},
                    LookupCase{"InNoMap", true, WM_SIZE, 0, 0, nullptr},
                    // A control's own message, as the tree control's reach the view.
                    LookupCase{"ControlMessage", true, 0x1102, 0, 0, nullptr},
                    LookupCase{"NotificationOfTheBase", true, WM_NOTIFY, 5, 7, "base seven"},
                    LookupCase{"NotificationOfTheDerived", true, WM_NOTIFY, 5, 8, "derived eight"},
                    LookupCase{"NotificationFromAnotherControl", true, WM_NOTIFY, 5, 9, nullptr},
                    LookupCase{"OnlyNotificationOfItsControl", false, WM_NOTIFY, 5, 7, "base seven"},
                    LookupCase{"OnlyNotificationFromAnotherControl", false, WM_NOTIFY, 5, 8, nullptr},
                    LookupCase{"AnotherNotificationCode", true, WM_NOTIFY, 6, 7, nullptr}),
    [](const testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.name); });

// A chain keeps the one-entry pair it was last asked for; asking for another pair, another id of
// that pair, or the same pair of another chain in between must still find each one's own entry.
TEST(MessageMap, TheLastPairFoundAnswersOnlyItsOwnCodeAndIds)
{
    struct Step {
        bool derived;
        UINT message;
        UINT code;
        UINT id;
        const char* handler;
    };
    const Step steps[] = {
        {false, WM_NOTIFY, 5, 7, "base seven"},
        {false, WM_NOTIFY, 5, 8, nullptr},  // the pair kept, an id outside its entry
        {false, WM_NOTIFY, 6, 7, nullptr},
        {true, WM_NOTIFY, 5, 8, "derived eight"},  // two entries in this chain: none is kept
        {true, WM_CLOSE, 0, 0, "derived close"},
        {true, WM_PAINT, 0, 0, "base paint"},
        {true, WM_CLOSE, 0, 0, "derived close"},
        {false, WM_CLOSE, 0, 0, nullptr},  // the base's chain never had the derived's pair
        {false, WM_NOTIFY, 5, 7, "base seven"},
    };
    CPaintingTarget base;
    CClosingTarget derived;
    for (const Step& step : steps) {
        g_calls.clear();
        CCmdTarget& target = step.derived ? static_cast<CCmdTarget&>(derived) : base;
        const MessageMapEntry* entry = target.FindMessageEntry(step.message, step.code, step.id);
        LRESULT result = -1;
        if (entry) entry->thunk(target, step.message, 0, 0, &result);
        EXPECT_EQ(g_calls, step.handler ? std::vector<std::string>{step.handler} : std::vector<std::string>{})
            << (step.derived ? "derived" : "base") << " message " << step.message << " code " << step.code << " id "
            << step.id;
    }
}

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
