// The window layer the program and its framework run on: window classes, windows addressed by
// handle, synchronous messages, and the constants of messages, styles and message boxes.
// A window procedure owns its window's behaviour; the framework subclasses windows to route
// messages to its objects. Everything runs on the one user-interface thread.
#pragma once

#include <string_view>

#include "platform/win/WinTypes.h"

struct HWND__;
using HWND = HWND__*;
struct HMENU__;
using HMENU = HMENU__*;
using HINSTANCE = void*;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

// Messages.
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_NOTIFY = 0x004E;
inline constexpr UINT WM_NCCREATE = 0x0081;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_USER = 0x0400;

// Window styles.
inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
inline constexpr DWORD WS_EX_CAPTIONOKBTN = 0x80000000;

// Window data slots.
inline constexpr int GWL_WNDPROC = -4;
inline constexpr int GWL_ID = -12;
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr int GWL_USERDATA = -21;

// Show commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOW = 5;

// Message boxes.
inline constexpr UINT MB_OK = 0x00000000;
inline constexpr UINT MB_OKCANCEL = 0x00000001;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
inline constexpr UINT MB_YESNOCANCEL = 0x00000003;
inline constexpr UINT MB_YESNO = 0x00000004;
inline constexpr UINT MB_RETRYCANCEL = 0x00000005;
inline constexpr UINT MB_ICONHAND = 0x00000010;
inline constexpr UINT MB_ICONQUESTION = 0x00000020;
inline constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
inline constexpr UINT MB_ICONASTERISK = 0x00000040;
inline constexpr UINT MB_ICONERROR = MB_ICONHAND;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Static control styles: the kind of control in the low bits, then flags.
inline constexpr DWORD SS_LEFT = 0x00;
inline constexpr DWORD SS_CENTER = 0x01;
inline constexpr DWORD SS_RIGHT = 0x02;
inline constexpr DWORD SS_ICON = 0x03;
inline constexpr DWORD SS_NOPREFIX = 0x80;

// The creation record a window procedure sees with WM_NCCREATE and WM_CREATE.
struct CREATESTRUCTW {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
};
using CREATESTRUCT = CREATESTRUCTW;

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

// The header every WM_NOTIFY carries.
struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};

struct WNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    LPCWSTR lpszClassName;
};

// Registers a window class by name; FALSE when the name is taken or either field is null.
BOOL RegisterClassW(const WNDCLASSW* windowClass);

// Makes a window of a registered class. Sends WM_NCCREATE and WM_CREATE; returns null when the
// class is unknown, or when WM_NCCREATE returns 0 or WM_CREATE returns -1 (the window is then
// destroyed again). `menuOrId` is a child window's id.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param);

// Destroys a window and its children (children first get WM_DESTROY after their parent).
// FALSE for a handle that is not a live window.
BOOL DestroyWindow(HWND window);

// TRUE exactly for a live window.
BOOL IsWindow(HWND window);

// Calls the window's procedure and returns its result; 0 for a handle that is not a live window.
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
#define SendMessage SendMessageW

// The default handling of every message that a procedure does not handle itself.
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Reads and replaces a window data slot (GWL_*); the setter returns the previous value, and both
// return 0 for a handle that is not a live window.
LONG_PTR GetWindowLongPtrW(HWND window, int index);
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value);

HWND GetParent(HWND window);
int GetDlgCtrlID(HWND window);
BOOL SetWindowTextW(HWND window, LPCWSTR text);
// The window's class name, or an empty text for a handle that is not a live window.
LPCWSTR GetWindowClassName(HWND window);
// Whether the handle is a live window of that class; cheaper than comparing the name above.
bool IsWindowOfClass(HWND window, std::u16string_view className);
// The window's text; empty for a handle that is not a live window. Valid until the text changes.
LPCWSTR GetWindowTextPointer(HWND window);
BOOL ShowWindow(HWND window, int showCommand);
BOOL IsWindowVisible(HWND window);
// The window's place and size as it was made or last moved; FALSE for a handle that is not a live window.
BOOL GetWindowRect(HWND window, RECT* rect);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
// The live child windows, in the order they were made.
int GetChildWindows(HWND window, HWND* children, int capacity);
BOOL UpdateWindow(HWND window);

// Called once with the next window that CreateWindowExW makes on this thread, before its first
// message; the framework uses it to attach its window object. Cleared after the call.
using WindowCreationHook = void (*)(HWND window, void* context);
void SetWindowCreationHook(WindowCreationHook hook, void* context);

// Pointers that the layers above keep in the window record, one per layer: the framework's
// object for the window, and a control's own state. Reading them inside the window's own
// procedure costs no look-up. Both give null, and setting does nothing, for a handle that is not
// a live window; the window layer never owns what they point to.
enum class WindowObjectSlot { Framework, Control };
void* GetWindowObject(HWND window, WindowObjectSlot slot);
void SetWindowObject(HWND window, WindowObjectSlot slot, void* object);
