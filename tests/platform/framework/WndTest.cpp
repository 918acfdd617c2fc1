/*
 * Exercises the window class through create, send and destroy calls, with small subclasses that
 * log, refuse or throw at chosen points. The notification test sends WM_NOTIFY to a parent and
 * reads a shared event list to see who answered; that list is global, so a test that compares it
 * clears it first. Tests that expect a message box create the headless user interface before the
 * window and read the box from its records.
 */
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "platform/framework/Wnd.h"
#include "platform/gui/headless/HeadlessUserInterface.h"

namespace {

// Wraps to the unsigned form of -777, since notification codes are by custom negative numbers held
// in a UINT.
constexpr UINT kNotifyCode = 0u - 777u;
constexpr UINT kChildId = 42;
const RECT kArea{0, 0, 100, 100};

std::vector<std::string> g_events;

class CReflectingChild : public CWnd {
public:
    bool reflects = true;

    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        // FALSE means the child did not take the notification, which lets the parent's own map
        // entry have it.
        return reflects ? CWnd::OnChildNotify(message, wParam, lParam, result) : FALSE;
    }
    void OnOwnNotification(NMHDR* header, LRESULT* result)
    {
        g_events.push_back("child " + std::to_string(header->idFrom));
        *result = 5;
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CReflectingChild, CWnd)
ON_NOTIFY_REFLECT(kNotifyCode, OnOwnNotification)
END_MESSAGE_MAP()

class CParent : public CWnd {
public:
    int createResult = 0;
    BOOL allowCreation = TRUE;
    DWORD addedStyle = 0;

    BOOL PreCreateWindow(CREATESTRUCTW& create) override
    {
        // Changes the record before the window is made, so the added bits show up in the finished
        // window's style.
        create.style |= static_cast<LONG>(addedStyle);
        return allowCreation;
    }
    int OnCreate(CREATESTRUCTW* create)
    {
        g_events.push_back("create");
        // The base class's -1 wins over createResult; from either source, -1 makes CreateEx fail.
        return CWnd::OnCreate(create) == -1 ? -1 : createResult;
    }
    void OnChildNotification(NMHDR*, LRESULT* result)
    {
        g_events.push_back("parent");
        *result = 9;
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CParent, CWnd)
ON_WM_CREATE()
ON_NOTIFY(kNotifyCode, kChildId, OnChildNotification)
END_MESSAGE_MAP()

LRESULT SendNotification(CWnd& parent, CWnd& child)
{
    // A local header is enough because SendMessage returns only after the handlers have run. Its
    // id repeats the wParam, so the parent's map entry for 42 matches.
    NMHDR header{child.m_hWnd, kChildId, kNotifyCode};
    return parent.SendMessage(WM_NOTIFY, kChildId, reinterpret_cast<LPARAM>(&header));
}

// A handler that runs out of memory, as an expansion that fills a huge level may.
class CStarvedWindow : public CWnd {
public:
    void OnOutOfMemory() { throw std::bad_alloc(); }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CStarvedWindow, CWnd)
ON_COMMAND(7, OnOutOfMemory)
END_MESSAGE_MAP()

}  // namespace

TEST(Wnd, ANotificationGoesBackToTheChildFirstThenToTheParent)
{
    g_events.clear();
    CParent parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"parent", WS_OVERLAPPED, kArea, nullptr, 0));
    CReflectingChild child;
    ASSERT_TRUE(child.CreateEx(0, nullptr, u"child", WS_CHILD, kArea, &parent, kChildId));
    EXPECT_EQ(child.GetParent(), &parent);

    // The child's reflected handler writes 5 and the routing ends there, so the parent's handler
    // does not overwrite it with 9.
    EXPECT_EQ(SendNotification(parent, child), 5);
    child.reflects = false;
    EXPECT_EQ(SendNotification(parent, child), 9);
    // There is one create because only the parent logs it. The first send gives child 42 and the
    // second gives parent, so each notification had a single taker.
    EXPECT_EQ(g_events, (std::vector<std::string>{"create", "child 42", "parent"}));
}

TEST(Wnd, TheCreateStyleHookSeesTheRecordAndCanStopTheCreation)
{
    CParent styled;
    styled.addedStyle = WS_BORDER;
    ASSERT_TRUE(styled.CreateEx(0, nullptr, u"styled", WS_OVERLAPPED, kArea, nullptr, 0));
    EXPECT_EQ(styled.GetStyle() & WS_BORDER, WS_BORDER);

    CParent refused;
    refused.allowCreation = FALSE;
    EXPECT_FALSE(refused.CreateEx(0, nullptr, u"refused", WS_OVERLAPPED, kArea, nullptr, 0));
    EXPECT_EQ(refused.m_hWnd, nullptr);

    CParent failing;
    failing.createResult = -1;
    EXPECT_FALSE(failing.CreateEx(0, nullptr, u"failing", WS_OVERLAPPED, kArea, nullptr, 0));
    EXPECT_EQ(failing.m_hWnd, nullptr);
}

TEST(Wnd, AMessageBoxIsOwnedByTheWindowAndAnsweredByTheBackend)
{
    CHeadlessUserInterface userInterface;
    userInterface.QueueAnswer(IDCANCEL);
    CParent window;
    ASSERT_TRUE(window.CreateEx(0, nullptr, u"owner", WS_OVERLAPPED, kArea, nullptr, 0));
    EXPECT_EQ(window.MessageBox(u"text", u"caption", MB_OKCANCEL | MB_ICONEXCLAMATION), IDCANCEL);
    ASSERT_EQ(userInterface.MessageBoxes().size(), 1u);
    const MessageBoxRecord& box = userInterface.MessageBoxes()[0];
    EXPECT_EQ(box.owner, window.m_hWnd);
    EXPECT_EQ(box.text, u"text");
    EXPECT_EQ(box.caption, u"caption");
    EXPECT_EQ(box.type, MB_OKCANCEL | MB_ICONEXCLAMATION);
}

// Memory that runs out in a handler ends that message where the framework took it: the user is
// told, the sender gets 0 and goes on, and the window still works.
TEST(Wnd, AHandlerThatRunsOutOfMemoryEndsItsMessageWithABox)
{
    CHeadlessUserInterface userInterface;
    CStarvedWindow window;
    ASSERT_TRUE(window.CreateEx(0, nullptr, u"starved", WS_OVERLAPPED, kArea, nullptr, 0));
    EXPECT_EQ(window.SendMessage(WM_COMMAND, 7, 0), 0);
    ASSERT_EQ(userInterface.MessageBoxes().size(), 1u);
    EXPECT_EQ(userInterface.MessageBoxes()[0].text, u"There is not enough memory to complete the operation.");
    window.SetWindowText(u"still here");
    EXPECT_EQ(window.GetWindowText(), u"still here");
    window.DestroyWindow();
}

// The window layer keeps the records it found last at hand, and empties an entry when its window
// goes; a message to the null handle must not find a window in that empty entry.
TEST(Wnd, AMessageToTheNullHandleAfterAWindowWentReachesNoWindow)
{
    CWnd window;
    ASSERT_TRUE(window.CreateEx(0, nullptr, u"gone", WS_OVERLAPPED, kArea, nullptr, 0));
    // Kept apart from the object, so that the old value can still be sent to after the window is
    // destroyed.
    const HWND handle = window.m_hWnd;
    // This send also makes the window the one found last, which the null-handle check at the end
    // depends on.
    EXPECT_EQ(SendMessageW(handle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"sent")), TRUE);
    window.DestroyWindow();
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_EQ(SendMessageW(handle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"late")), 0);
    EXPECT_EQ(SendMessageW(nullptr, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"none")), 0);
}
