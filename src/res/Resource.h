// The program's resource ids and the command ids that its menu, accelerators, tool buttons and
// string table use. The command ids are the framework's predefined ones; the framework may come
// to declare its own share of them, until then they all live here.
#pragma once

#include "platform/win/WinTypes.h"

// Resources.
inline constexpr UINT IDR_MAINFRAME = 128;   // menu, accelerator table, icon group, document string, toolbar
inline constexpr UINT IDB_TOOLBAR = 128;     // bitmap: the seven tool-button images
inline constexpr UINT IDB_NODEIMAGES = 130;  // bitmap: the six node images
inline constexpr UINT IDD_ABOUTBOX = 100;    // dialog: the About box
inline constexpr UINT VS_VERSION_INFO = 1;   // version block
inline constexpr int IDC_STATIC = -1;        // a dialog control with no id of its own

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
