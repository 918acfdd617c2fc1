// The program's resource ids. The command ids that its menu, accelerators, tool buttons and
// string table use are the framework's predefined ones, declared with the framework.
#pragma once

#include "platform/framework/CommandIds.h"
#include "platform/win/WinTypes.h"

// Resources.
inline constexpr UINT IDR_MAINFRAME = 128;   // menu, accelerator table, icon group, document string, toolbar
inline constexpr UINT IDB_TOOLBAR = 128;     // bitmap: the seven tool-button images
inline constexpr UINT IDB_NODEIMAGES = 130;  // bitmap: the six node images
inline constexpr UINT IDD_ABOUTBOX = 100;    // dialog: the About box
inline constexpr UINT VS_VERSION_INFO = 1;   // version block
inline constexpr int IDC_STATIC = -1;        // a dialog control with no id of its own
