// The framework's predefined command ids and the ids of its own strings. Programs use them in
// their menus, accelerators and tool buttons; the framework routes and handles some of them.
#pragma once

#include "platform/win/WinTypes.h"

// File commands.
inline constexpr UINT ID_FILE_NEW = 57600;
inline constexpr UINT ID_FILE_OPEN = 57601;
inline constexpr UINT ID_FILE_CLOSE = 57602;
inline constexpr UINT ID_FILE_SAVE = 57603;
inline constexpr UINT ID_FILE_SAVE_AS = 57604;
inline constexpr UINT ID_FILE_MRU_FILE1 = 57616;  // the recent-file ids run from here to ID_FILE_MRU_LAST
inline constexpr UINT ID_FILE_MRU_LAST = 57631;

// Edit commands.
inline constexpr UINT ID_EDIT_CLEAR = 57632;
inline constexpr UINT ID_EDIT_CLEAR_ALL = 57633;
inline constexpr UINT ID_EDIT_COPY = 57634;
inline constexpr UINT ID_EDIT_CUT = 57635;
inline constexpr UINT ID_EDIT_FIND = 57636;
inline constexpr UINT ID_EDIT_PASTE = 57637;
inline constexpr UINT ID_EDIT_REPEAT = 57640;
inline constexpr UINT ID_EDIT_REPLACE = 57641;
inline constexpr UINT ID_EDIT_SELECT_ALL = 57642;
inline constexpr UINT ID_EDIT_UNDO = 57643;
inline constexpr UINT ID_EDIT_REDO = 57644;

// Window, application and pane commands.
inline constexpr UINT ID_WINDOW_SPLIT = 57653;
inline constexpr UINT ID_APP_ABOUT = 57664;
inline constexpr UINT ID_APP_EXIT = 57665;
inline constexpr UINT ID_NEXT_PANE = 57680;
inline constexpr UINT ID_PREV_PANE = 57681;

// The framework's own strings.
inline constexpr UINT AFX_IDS_IDLEMESSAGE = 57345;  // the idle prompt, "Ready"
inline constexpr UINT ID_INDICATOR_CAPS = 59137;    // the Caps Lock indicator, "CAP"
inline constexpr UINT AFX_IDS_SCCLOSE = 61190;      // the prompt of the system command Close
inline constexpr UINT AFX_IDS_SCTASKLIST = 61203;   // the prompt of the system command Task List
