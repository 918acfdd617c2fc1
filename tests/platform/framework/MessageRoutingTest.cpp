/*
 * Sends one message at a time to windows of eight kinds and compares both the answer and the
 * ordered list of calls with a table row. Each overriding class logs its own step in g_trace and
 * then calls its base, so the trace shows which steps ran and in what order. Messages that no map
 * handles end in LoggingProcedure, whose log line and answer mark the default path. A second suite
 * sends notifications to a parent about a real child window, to check which of the two gets to
 * handle them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/framework/Wnd.h"

// A window of a class that overrides none of CWnd's routing steps takes those steps without their
// virtual calls. Every class here, whatever it overrides, must see the same handlers, overrides and
// default procedure run, in the same order and with the same answer, as the virtual steps give.
namespace {

// Unsigned arithmetic wraps, so this is -901 held in a UINT, or 4294966395.
constexpr UINT kCode = 0u - 901u;
// Used in the map entry, as the id the child is created with and in the WM_NOTIFY parameters; the
// three must agree for the parent's entry to match.
constexpr UINT kChildId = 17;
constexpr UINT kControlMessage = 0x1132;  // a control's own message, as the tree control's reach the view
constexpr const WCHAR* kClassName = u"RoutingTestWindow";
const RECT kArea{0, 0, 10, 10};

// Shared by all windows of a test, parent and child alike, so entries appear in the order of the
// calls whichever window made them. Tests clear it after creating their windows.
std::vector<std::string> g_trace;

// The window's own procedure, which the framework's DefWindowProc hands what no map handles.
LRESULT LoggingProcedure(HWND, UINT message, WPARAM, LPARAM)
{
    // The answer is 1000 plus the message number, which keeps it apart from the 0, 1, 7 and 8 that
    // handled messages give. WM_PAINT, number 15, logs "default 15" and answers 1015.
    g_trace.push_back("default " + std::to_string(message));
    return 1000 + static_cast<LRESULT>(message);
}

// Supplies the handlers that the other classes inherit, and overrides no routing step itself. The
// same class serves as parent and as child in the reflection tests.
class CPlainWindow : public CWnd {
public:
    void OnPaint() { g_trace.push_back("paint"); }
    void OnFive() { g_trace.push_back("command 5"); }
    void OnChildNotification(NMHDR*, LRESULT* result)
    {
        // The value stored in result becomes what SendMessage returns. 7 here and 8 in the
        // reflected handler tell from the answer alone whether parent or child handled the
        // notification.
        g_trace.push_back("notify");
        *result = 7;
    }
    void OnOwnNotification(NMHDR*, LRESULT* result)
    {
        g_trace.push_back("reflected");
        *result = 8;
    }

    DECLARE_MESSAGE_MAP()
};

// Both notification entries have the same code but face opposite ways: ON_NOTIFY is for a
// notification received from child 17, ON_NOTIFY_REFLECT for one this window itself sent to its
// parent.
BEGIN_MESSAGE_MAP(CPlainWindow, CWnd)
ON_WM_PAINT()
ON_COMMAND(5, OnFive)
ON_NOTIFY(kCode, kChildId, OnChildNotification)
ON_NOTIFY_REFLECT(kCode, OnOwnNotification)
END_MESSAGE_MAP()

// Without a map of its own: the map it answers with is its base's.
class COwnWindowProc : public CPlainWindow {
public:
    // Logs before delegating, as the other overrides do, so the override's name comes ahead of the
    // handler or default call it leads to.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        g_trace.push_back("own WindowProc");
        return CPlainWindow::WindowProc(message, wParam, lParam);
    }
};

class COwnWndMsg : public CPlainWindow {
public:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        g_trace.push_back("own OnWndMsg");
        return CPlainWindow::OnWndMsg(message, wParam, lParam, result);
    }
};

// Unlike the two classes above, this one has a map of its own as well as an override, so finding
// command 5 also means walking from its map to the base's.
class COwnCommand : public CPlainWindow {
public:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        g_trace.push_back("own OnCommand");
        return CPlainWindow::OnCommand(wParam, lParam);
    }

    DECLARE_MESSAGE_MAP()
};

// Holds no entries; a lookup goes straight on to CPlainWindow's map.
BEGIN_MESSAGE_MAP(COwnCommand, CPlainWindow)
END_MESSAGE_MAP()

class COwnNotify : public CPlainWindow {
public:
    // Expected only when WM_NOTIFY carries a header. With a null header the table wants the
    // default procedure alone, without this step in the trace.
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        g_trace.push_back("own OnNotify");
        return CPlainWindow::OnNotify(wParam, lParam, result);
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(COwnNotify, CPlainWindow)
END_MESSAGE_MAP()

class COwnChildNotify : public CPlainWindow {
public:
    // Called on the child while its parent is handling WM_NOTIFY, so it shows up in traces of
    // messages sent to the parent.
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        g_trace.push_back("own OnChildNotify");
        return CPlainWindow::OnChildNotify(message, wParam, lParam, result);
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(COwnChildNotify, CPlainWindow)
END_MESSAGE_MAP()

class COwnDefault : public CPlainWindow {
public:
    void OnClose() { g_trace.push_back("close"); }

protected:
    // Reached only by what no map entry takes. WM_SIZE, number 5, logs "own DefWindowProc" and
    // then "default 5", while WM_CLOSE stops at OnClose and never gets here.
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        g_trace.push_back("own DefWindowProc");
        return CPlainWindow::DefWindowProc(message, wParam, lParam);
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(COwnDefault, CPlainWindow)
ON_WM_CLOSE()
END_MESSAGE_MAP()

enum class Kind { Bare, Plain, OwnWindowProc, OwnWndMsg, OwnCommand, OwnNotify, OwnChildNotify, OwnDefault };

// Makes only the C++ object; it has no window until the test calls CreateEx.
std::unique_ptr<CWnd> MakeWindow(Kind kind)
{
    switch (kind) {
    case Kind::Bare: return std::make_unique<CWnd>();
    case Kind::Plain: return std::make_unique<CPlainWindow>();
    case Kind::OwnWindowProc: return std::make_unique<COwnWindowProc>();
    case Kind::OwnWndMsg: return std::make_unique<COwnWndMsg>();
    case Kind::OwnCommand: return std::make_unique<COwnCommand>();
    case Kind::OwnNotify: return std::make_unique<COwnNotify>();
    case Kind::OwnChildNotify: return std::make_unique<COwnChildNotify>();
    case Kind::OwnDefault: return std::make_unique<COwnDefault>();
    }
    // Each Kind returns above, so this is reached only by a value outside the enum. A new Kind
    // needs its own case, or the tests would call CreateEx through a null pointer.
    return nullptr;
}

void RegisterLoggingClass()
{
    // The static runs the registration once per process, on the first call. Windows refuses a
    // second registration of the same class name, so doing it for each test would fail from the
    // second one on.
    static const bool registered = [] {
        const WNDCLASSW windowClass{0, &LoggingProcedure, kClassName};
        return RegisterClassW(&windowClass) != FALSE;
    }();
    // ASSERT_TRUE returns from the function it stands in, which therefore has to return void.
    ASSERT_TRUE(registered);
}

enum class Sent {
    Paint,            // in the plain class's map
    Close,            // only in COwnDefault's map
    Size,             // in no map
    ControlMessage,   // in no map
    CommandInMap,     // WM_COMMAND 5
    CommandNotInMap,  // WM_COMMAND 6
    Notification,     // WM_NOTIFY from control kChildId, a window without an object
    NullNotification  // WM_NOTIFY without its header
};

// The trace is the full list of expected calls: a missing, extra or reordered call fails the row
// just as a wrong answer does.
struct RoutingCase {
    const char* name;
    Kind kind;
    Sent sent;
    LRESULT answer;
    std::vector<std::string> trace;
};

void PrintTo(const RoutingCase& row, std::ostream* out) { *out << row.name; }

class MessageRoutingTest : public testing::TestWithParam<RoutingCase> {};

}  // namespace

TEST_P(MessageRoutingTest, TakesTheStepsOfTheClassAsked)
{
    const RoutingCase& row = GetParam();
    RegisterLoggingClass();
    std::unique_ptr<CWnd> window = MakeWindow(row.kind);
    ASSERT_TRUE(window->CreateEx(0, kClassName, u"", WS_OVERLAPPED, kArea, nullptr, 0));
    // Drops whatever was logged while the window was being created, so that only the message sent
    // below counts.
    g_trace.clear();
    // The header's own address serves as the sender: a handle that is not null but belongs to no
    // window object. There is then no child to reflect to, and the notification goes to the
    // receiver's own map.
    NMHDR header{reinterpret_cast<HWND>(&header), kChildId, kCode};
    LRESULT answer = 0;
    switch (row.sent) {
    case Sent::Paint: answer = window->SendMessage(WM_PAINT); break;
    case Sent::Close: answer = window->SendMessage(WM_CLOSE); break;
    case Sent::Size: answer = window->SendMessage(WM_SIZE); break;
    // The parameters 3 and 4 are not checked; no handler takes this message and LoggingProcedure
    // ignores them.
    case Sent::ControlMessage: answer = window->SendMessage(kControlMessage, 3, 4); break;
    // The low word of wParam is the command id. The high word and lParam are 0, as for a command
    // from a menu.
    case Sent::CommandInMap: answer = window->SendMessage(WM_COMMAND, 5); break;
    case Sent::CommandNotInMap: answer = window->SendMessage(WM_COMMAND, 6); break;
    case Sent::Notification:
        answer = window->SendMessage(WM_NOTIFY, kChildId, reinterpret_cast<LPARAM>(&header));
        break;
    case Sent::NullNotification: answer = window->SendMessage(WM_NOTIFY, kChildId, 0); break;
    }
    EXPECT_EQ(answer, row.answer);
    EXPECT_EQ(g_trace, row.trace);
}

namespace {

// These must be built exactly as LoggingProcedure builds its line, since the traces are compared
// as text.
const std::string kDefaultPaint = "default " + std::to_string(WM_PAINT);
const std::string kDefaultClose = "default " + std::to_string(WM_CLOSE);
const std::string kDefaultSize = "default " + std::to_string(WM_SIZE);
const std::string kDefaultControl = "default " + std::to_string(kControlMessage);
const std::string kDefaultCommand = "default " + std::to_string(WM_COMMAND);
const std::string kDefaultNotify = "default " + std::to_string(WM_NOTIFY);
// The same 1000 plus message number as LoggingProcedure returns: 1015 for WM_PAINT, 1078 for
// WM_NOTIFY, number 78.
constexpr LRESULT kPaintDefault = 1000 + WM_PAINT;
constexpr LRESULT kCloseDefault = 1000 + WM_CLOSE;
constexpr LRESULT kSizeDefault = 1000 + WM_SIZE;
constexpr LRESULT kControlDefault = 1000 + kControlMessage;
constexpr LRESULT kCommandDefault = 1000 + WM_COMMAND;
constexpr LRESULT kNotifyDefault = 1000 + WM_NOTIFY;

}  // namespace

// Most overriding kinds get a message that passes through their step and one that does not.
// OwnCommandInMap expects "own OnCommand" before "command 5", while OwnCommandPaint expects
// "paint" alone, because WM_PAINT never goes through OnCommand. In these rows a handled paint or
// close answers 0, a handled command 1 and a handled notification the 7 its handler stored. Rows
// without a handler expect the default line and the 1000-based answer.
INSTANTIATE_TEST_SUITE_P(
    MessageRouting, MessageRoutingTest,
    testing::Values(
        RoutingCase{"BarePaint", Kind::Bare, Sent::Paint, kPaintDefault, {kDefaultPaint}},
        RoutingCase{"BareControlMessage", Kind::Bare, Sent::ControlMessage, kControlDefault, {kDefaultControl}},
        RoutingCase{"BareCommand", Kind::Bare, Sent::CommandInMap, kCommandDefault, {kDefaultCommand}},
        RoutingCase{"BareNotification", Kind::Bare, Sent::Notification, kNotifyDefault, {kDefaultNotify}},
        RoutingCase{"PlainPaint", Kind::Plain, Sent::Paint, 0, {"paint"}},
        RoutingCase{"PlainClose", Kind::Plain, Sent::Close, kCloseDefault, {kDefaultClose}},
        RoutingCase{"PlainSize", Kind::Plain, Sent::Size, kSizeDefault, {kDefaultSize}},
        RoutingCase{"PlainControlMessage", Kind::Plain, Sent::ControlMessage, kControlDefault, {kDefaultControl}},
        RoutingCase{"PlainCommandInMap", Kind::Plain, Sent::CommandInMap, 1, {"command 5"}},
        RoutingCase{"PlainCommandNotInMap", Kind::Plain, Sent::CommandNotInMap, kCommandDefault, {kDefaultCommand}},
        RoutingCase{"PlainNotification", Kind::Plain, Sent::Notification, 7, {"notify"}},
        RoutingCase{"PlainNullNotification", Kind::Plain, Sent::NullNotification, kNotifyDefault, {kDefaultNotify}},
        RoutingCase{"OwnWindowProcPaint", Kind::OwnWindowProc, Sent::Paint, 0, {"own WindowProc", "paint"}},
        RoutingCase{"OwnWindowProcControlMessage",
                    Kind::OwnWindowProc,
                    Sent::ControlMessage,
                    kControlDefault,
                    {"own WindowProc", kDefaultControl}},
        RoutingCase{"OwnWndMsgPaint", Kind::OwnWndMsg, Sent::Paint, 0, {"own OnWndMsg", "paint"}},
        RoutingCase{"OwnWndMsgSize", Kind::OwnWndMsg, Sent::Size, kSizeDefault, {"own OnWndMsg", kDefaultSize}},
        RoutingCase{"OwnCommandInMap", Kind::OwnCommand, Sent::CommandInMap, 1, {"own OnCommand", "command 5"}},
        RoutingCase{"OwnCommandNotInMap",
                    Kind::OwnCommand,
                    Sent::CommandNotInMap,
                    kCommandDefault,
                    {"own OnCommand", kDefaultCommand}},
        RoutingCase{"OwnCommandPaint", Kind::OwnCommand, Sent::Paint, 0, {"paint"}},
        RoutingCase{"OwnNotifyNotification", Kind::OwnNotify, Sent::Notification, 7, {"own OnNotify", "notify"}},
        RoutingCase{
            "OwnNotifyNullNotification", Kind::OwnNotify, Sent::NullNotification, kNotifyDefault, {kDefaultNotify}},
        RoutingCase{"OwnChildNotifyPaint", Kind::OwnChildNotify, Sent::Paint, 0, {"paint"}},
        RoutingCase{"OwnDefaultClose", Kind::OwnDefault, Sent::Close, 0, {"close"}},
        RoutingCase{"OwnDefaultSize", Kind::OwnDefault, Sent::Size, kSizeDefault, {"own DefWindowProc", kDefaultSize}},
        RoutingCase{"OwnDefaultControlMessage",
                    Kind::OwnDefault,
                    Sent::ControlMessage,
                    kControlDefault,
                    {"own DefWindowProc", kDefaultControl}},
        RoutingCase{"OwnDefaultPaint", Kind::OwnDefault, Sent::Paint, 0, {"paint"}}),
    [](const testing::TestParamInfo<RoutingCase>& info) { return std::string(info.param.name); });

// The answer and trace describe the first notification only; what the second one should give is
// worked out in the test from the two kinds.
struct ReflectionCase {
    const char* name;
    Kind parent;
    Kind child;
    LRESULT answer;
    std::vector<std::string> trace;
};

void PrintTo(const ReflectionCase& row, std::ostream* out) { *out << row.name; }

class NotificationReflectionTest : public testing::TestWithParam<ReflectionCase> {};

// A child's notification goes to the child's reflected entry first, through its OnChildNotify
// when its class has one of its own, and to the parent's map when the child does not take it.
TEST_P(NotificationReflectionTest, GoesToTheChildFirst)
{
    const ReflectionCase& row = GetParam();
    RegisterLoggingClass();
    std::unique_ptr<CWnd> parent = MakeWindow(row.parent);
    ASSERT_TRUE(parent->CreateEx(0, kClassName, u"", WS_OVERLAPPED, kArea, nullptr, 0));
    // Declared after the parent, so the child object is destroyed first.
    std::unique_ptr<CWnd> child = MakeWindow(row.child);
    ASSERT_TRUE(child->CreateEx(0, kClassName, u"", WS_CHILD, kArea, parent.get(), kChildId));
    g_trace.clear();
    // Here the sender is the handle of a window that has an object, which lets the framework find
    // the child and offer it the notification first.
    NMHDR header{child->m_hWnd, kChildId, kCode};
    EXPECT_EQ(parent->SendMessage(WM_NOTIFY, kChildId, reinterpret_cast<LPARAM>(&header)), row.answer);
    EXPECT_EQ(g_trace, row.trace);
    // Another code: nobody's entry, so the parent's own procedure answers.
    g_trace.clear();
    // One above kCode, that is -900, which no map lists. The sender and id stay the same, so only
    // the code can make the entries fail to match.
    header.code = kCode + 1;
    EXPECT_EQ(parent->SendMessage(WM_NOTIFY, kChildId, reinterpret_cast<LPARAM>(&header)), kNotifyDefault);
    // An overridden OnChildNotify is still entered for a code it has no entry for, because the
    // entry is looked up only in the base call it makes.
    const std::vector<std::string> ownSteps =
        row.child == Kind::OwnChildNotify ? std::vector<std::string>{"own OnChildNotify"} : std::vector<std::string>{};
    std::vector<std::string> expected = row.parent == Kind::OwnNotify ? std::vector<std::string>{"own OnNotify"}
                                                                      : std::vector<std::string>{};
    // The order follows the route: the parent's OnNotify, then the child's OnChildNotify, then the
    // parent's default procedure. For PlainParentOwnChildNotify that gives "own OnChildNotify",
    // "default 78".
    expected.insert(expected.end(), ownSteps.begin(), ownSteps.end());
    expected.push_back(kDefaultNotify);
    EXPECT_EQ(g_trace, expected);
}

// A bare parent still lets the child's reflected entry answer 8, so reflection does not depend on
// the parent having a map entry. A bare child has no such entry, and the parent's handler answers
// 7. The last row expects no "own WindowProc", since a reflected notification does not pass
// through the child's WindowProc.
INSTANTIATE_TEST_SUITE_P(
    MessageRouting, NotificationReflectionTest,
    testing::Values(
        ReflectionCase{"PlainParentPlainChild", Kind::Plain, Kind::Plain, 8, {"reflected"}},
        ReflectionCase{"BareParentPlainChild", Kind::Bare, Kind::Plain, 8, {"reflected"}},
        ReflectionCase{"PlainParentBareChild", Kind::Plain, Kind::Bare, 7, {"notify"}},
        ReflectionCase{
            "PlainParentOwnChildNotify", Kind::Plain, Kind::OwnChildNotify, 8, {"own OnChildNotify", "reflected"}},
        ReflectionCase{"OwnNotifyParentPlainChild", Kind::OwnNotify, Kind::Plain, 8, {"own OnNotify", "reflected"}},
        ReflectionCase{"BareParentOwnWindowProcChild", Kind::Bare, Kind::OwnWindowProc, 8, {"reflected"}}),
    [](const testing::TestParamInfo<ReflectionCase>& info) { return std::string(info.param.name); });
