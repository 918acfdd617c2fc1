// Windows as records behind opaque handles. A handle stays unique for the run: records of
// destroyed windows are kept as tombstones only long enough to answer IsWindow with FALSE, so a
// stale handle never reaches a new window.
//
// Finding the record of a handle is a hash look-up, and a message passes through several calls
// that each need the record of the same window or two (a control and its parent). The last two
// records found are therefore kept at hand and answered without a look-up, and without a write:
// a hit leaves them as they are, a miss replaces the one found earlier. A window leaves
// them the moment it stops being live, so they never name a destroyed window.
#include "platform/win/WinUser.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct HWND__ {
    std::u16string className;
    std::u16string text;
    WNDPROC procedure = nullptr;
    HWND parent = nullptr;
    std::vector<HWND> children;
    LONG_PTR style = 0;
    LONG_PTR exStyle = 0;
    LONG_PTR userData = 0;
    LONG_PTR id = 0;
    RECT rect{};
    bool visible = false;
    bool destroying = false;
    void* frameworkObject = nullptr;
    void* controlObject = nullptr;
};

namespace {

std::map<std::u16string, WNDPROC>& Classes()
{
    static std::map<std::u16string, WNDPROC> classes;
    return classes;
}

std::unordered_map<HWND, std::unique_ptr<HWND__>>& LiveWindows()
{
    static std::unordered_map<HWND, std::unique_ptr<HWND__>> windows;
    return windows;
}

thread_local WindowCreationHook t_creationHook = nullptr;
thread_local void* t_creationContext = nullptr;
// What an entry below holds while it names no window: a record that is no window's, so that no
// handle, the null one included, matches it.
HWND__ g_noWindow;
// Two live records found by a look-up, and which of them a miss replaces next.
HWND__* g_recentWindows[2] = {&g_noWindow, &g_noWindow};
unsigned g_recentVictim = 0;

[[gnu::noinline]] HWND__* LookUp(HWND window)
{
    auto& windows = LiveWindows();
    auto found = windows.find(window);
    if (found == windows.end()) return nullptr;
    g_recentWindows[g_recentVictim] = found->second.get();
    g_recentVictim ^= 1;
    return window;
}

// Inline in every call of this file: the two comparisons are what nearly every call comes to.
inline HWND__* Live(HWND window)
{
    if (window == g_recentWindows[0] || window == g_recentWindows[1]) return window;
    return LookUp(window);
}

void DestroyTree(HWND window)
{
    HWND__* record = Live(window);
    if (!record || record->destroying) return;
    record->destroying = true;
    SendMessageW(window, WM_DESTROY, 0, 0);
    // Children may be removed from the list while they are destroyed: walk a copy.
    const std::vector<HWND> children = record->children;
    for (HWND child : children) DestroyTree(child);
    SendMessageW(window, WM_NCDESTROY, 0, 0);
    if (HWND__* parent = Live(record->parent)) {
        auto& siblings = parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
    }
    for (HWND__*& recent : g_recentWindows)
        if (recent == record) recent = &g_noWindow;
    LiveWindows().erase(window);
}

}  // namespace

BOOL RegisterClassW(const WNDCLASSW* windowClass)
{
    if (!windowClass || !windowClass->lpfnWndProc || !windowClass->lpszClassName) return FALSE;
    return Classes().emplace(windowClass->lpszClassName, windowClass->lpfnWndProc).second ? TRUE : FALSE;
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param)
{
    if (!className) return nullptr;
    auto found = Classes().find(className);
    if (found == Classes().end()) return nullptr;
    if (parent && !Live(parent)) return nullptr;

    auto record = std::make_unique<HWND__>();
    record->className = className;
    record->text = windowName ? windowName : u"";
    record->procedure = found->second;
    record->parent = parent;
    record->style = static_cast<LONG_PTR>(style);
    record->exStyle = static_cast<LONG_PTR>(exStyle);
    record->id = reinterpret_cast<LONG_PTR>(menuOrId);
    record->visible = (style & WS_VISIBLE) != 0;
    record->rect = {x, y, x + width, y + height};
    HWND window = record.get();
    LiveWindows().emplace(window, std::move(record));
    if (HWND__* parentRecord = Live(parent)) parentRecord->children.push_back(window);

    if (WindowCreationHook hook = t_creationHook) {
        void* context = t_creationContext;
        t_creationHook = nullptr;
        t_creationContext = nullptr;
        hook(window, context);
    }

    CREATESTRUCTW create{param,      instance,  menuOrId, parent, height, width, y, x, static_cast<LONG>(style),
                         windowName, className, exStyle};
    if (SendMessageW(window, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create)) == 0 ||
        SendMessageW(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyTree(window);
        return nullptr;
    }
    return window;
}

BOOL DestroyWindow(HWND window)
{
    if (!Live(window)) return FALSE;
    DestroyTree(window);
    return TRUE;
}

BOOL IsWindow(HWND window) { return Live(window) ? TRUE : FALSE; }

namespace {

[[gnu::noinline]] LRESULT SendAfterLookUp(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND__* record = LookUp(window);
    if (!record) return 0;
    return record->procedure(window, message, wParam, lParam);
}

}  // namespace

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A miss is looked up in a function of its own, so that a message to a recent window (nearly
    // every message) goes on to its procedure without a stack frame here.
    if (window == g_recentWindows[0] || window == g_recentWindows[1])
        return window->procedure(window, message, wParam, lParam);
    return SendAfterLookUp(window, message, wParam, lParam);
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM, LPARAM lParam)
{
    HWND__* record = Live(window);
    if (!record) return 0;
    switch (message) {
    case WM_NCCREATE: return TRUE;
    case WM_SETTEXT: record->text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u""; return TRUE;
    case WM_CLOSE: DestroyWindow(window); return 0;
    default: return 0;
    }
}

LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return procedure ? procedure(window, message, wParam, lParam) : 0;
}

LONG_PTR GetWindowLongPtrW(HWND window, int index)
{
    HWND__* record = Live(window);
    if (!record) return 0;
    switch (index) {
    case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(record->procedure);
    case GWL_ID: return record->id;
    case GWL_STYLE: return record->style;
    case GWL_EXSTYLE: return record->exStyle;
    case GWL_USERDATA: return record->userData;
    default: return 0;
    }
}

LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value)
{
    HWND__* record = Live(window);
    if (!record) return 0;
    LONG_PTR* slot = nullptr;
    switch (index) {
    case GWL_WNDPROC: {
        const LONG_PTR previous = reinterpret_cast<LONG_PTR>(record->procedure);
        if (value) record->procedure = reinterpret_cast<WNDPROC>(value);
        return previous;
    }
    case GWL_ID: slot = &record->id; break;
    case GWL_STYLE: slot = &record->style; break;
    case GWL_EXSTYLE: slot = &record->exStyle; break;
    case GWL_USERDATA: slot = &record->userData; break;
    default: return 0;
    }
    const LONG_PTR previous = *slot;
    *slot = value;
    return previous;
}

HWND GetParent(HWND window)
{
    HWND__* record = Live(window);
    return record ? record->parent : nullptr;
}

int GetDlgCtrlID(HWND window) { return static_cast<int>(GetWindowLongPtrW(window, GWL_ID)); }

BOOL SetWindowTextW(HWND window, LPCWSTR text)
{
    return Live(window) ? static_cast<BOOL>(SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)))
                        : FALSE;
}

LPCWSTR GetWindowClassName(HWND window)
{
    HWND__* record = Live(window);
    return record ? record->className.c_str() : u"";
}

bool IsWindowOfClass(HWND window, std::u16string_view className)
{
    HWND__* record = Live(window);
    return record && record->className == className;
}

LPCWSTR GetWindowTextPointer(HWND window)
{
    HWND__* record = Live(window);
    return record ? record->text.c_str() : u"";
}

BOOL ShowWindow(HWND window, int showCommand)
{
    HWND__* record = Live(window);
    if (!record) return FALSE;
    const BOOL wasVisible = record->visible ? TRUE : FALSE;
    record->visible = showCommand != SW_HIDE;
    if (record->visible) record->style |= static_cast<LONG_PTR>(WS_VISIBLE);
    else record->style &= ~static_cast<LONG_PTR>(WS_VISIBLE);
    return wasVisible;
}

BOOL UpdateWindow(HWND window)
{
    if (!Live(window)) return FALSE;
    SendMessageW(window, WM_PAINT, 0, 0);
    return TRUE;
}

void* GetWindowObject(HWND window, WindowObjectSlot slot)
{
    HWND__* record = Live(window);
    if (!record) return nullptr;
    return slot == WindowObjectSlot::Framework ? record->frameworkObject : record->controlObject;
}

void SetWindowObject(HWND window, WindowObjectSlot slot, void* object)
{
    HWND__* record = Live(window);
    if (!record) return;
    (slot == WindowObjectSlot::Framework ? record->frameworkObject : record->controlObject) = object;
}

void SetWindowCreationHook(WindowCreationHook hook, void* context)
{
    t_creationHook = hook;
    t_creationContext = context;
}

BOOL IsWindowVisible(HWND window)
{
    HWND__* record = Live(window);
    return record && record->visible ? TRUE : FALSE;
}

BOOL GetWindowRect(HWND window, RECT* rect)
{
    HWND__* record = Live(window);
    if (!record || !rect) return FALSE;
    *rect = record->rect;
    return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL)
{
    HWND__* record = Live(window);
    if (!record) return FALSE;
    record->rect = {x, y, x + width, y + height};
    SendMessageW(window, WM_SIZE, 0,
                 static_cast<LPARAM>(MAKELONG(static_cast<WORD>(width), static_cast<WORD>(height))));
    return TRUE;
}

int GetChildWindows(HWND window, HWND* children, int capacity)
{
    HWND__* record = Live(window);
    if (!record) return 0;
    const int count = static_cast<int>(record->children.size());
    for (int i = 0; i < count && i < capacity; ++i) children[i] = record->children[static_cast<std::size_t>(i)];
    return count;
}
