// Menus and accelerator tables: runtime menus built item by item (the framework builds them from
// menu resources), and keyboard accelerators turned into WM_COMMAND. A menu owns its pop-ups.
#pragma once

#include "platform/win/WinUser.h"

inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_CHECKED = 0x0008;
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_END = 0x0080;
inline constexpr UINT MF_BYPOSITION = 0x0400;
inline constexpr UINT MF_SEPARATOR = 0x0800;

HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and its pop-ups; FALSE for a handle that is not a live menu.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
// `idOrPopup` is the command id, or with MF_POPUP the pop-up menu, which the menu then owns.
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCWSTR text);
// Inserts before the item named by `item` (a command id, or with MF_BYPOSITION a position;
// a position past the end appends).
BOOL InsertMenuW(HMENU menu, UINT item, UINT flags, UINT_PTR idOrPopup, LPCWSTR text);
// Removes an item and destroys its pop-up, if it has one. By command id, the first match at any depth.
BOOL DeleteMenu(HMENU menu, UINT item, UINT flags);
// -1 for a handle that is not a live menu.
int GetMenuItemCount(HMENU menu);
// The command id at a position; (UINT)-1 for a pop-up or a position out of range, 0 for a separator.
UINT GetMenuItemID(HMENU menu, int position);
HMENU GetSubMenu(HMENU menu, int position);
// The item's text (null when there is none); valid until the menu changes.
LPCWSTR GetMenuTextPointer(HMENU menu, UINT item, UINT flags);
// The item's flags (MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_POPUP, MF_SEPARATOR); (UINT)-1 when not found.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);

// Accelerators.
inline constexpr BYTE FVIRTKEY = 0x01;
inline constexpr BYTE FSHIFT = 0x04;
inline constexpr BYTE FCONTROL = 0x08;
inline constexpr BYTE FALT = 0x10;

inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_INSERT = 0x2D;
inline constexpr int VK_DELETE = 0x2E;
inline constexpr int VK_F6 = 0x75;

inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;

struct ACCEL {
    BYTE fVirt;
    WORD key;
    WORD cmd;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

struct HACCEL__;
using HACCEL = HACCEL__*;

HACCEL CreateAcceleratorTableW(const ACCEL* entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);

// The modifier keys held down, as the backend reports them for the key press it translates.
void SetKeyboardModifiers(bool control, bool shift, bool alt);

// For WM_KEYDOWN or WM_SYSKEYDOWN with a virtual-key code in wParam: when an entry matches the key
// and exactly the modifiers held, sends WM_COMMAND (id, high word 1) to `window` and returns 1;
// otherwise 0.
int TranslateAcceleratorW(HWND window, HACCEL table, const MSG* message);
