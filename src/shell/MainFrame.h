// CMainFrame: the main window. While it is made it fills its command bar with the tool buttons
// and adds the close button.
#pragma once

#include "platform/framework/FrameWnd.h"

class CMainFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CMainFrame)

public:
    CMainFrame() = default;
    ~CMainFrame() override = default;

    // 1 when the base frame's hook succeeded, else 0; no style of its own.
    BOOL PreCreateWindow(CREATESTRUCTW& create) override;
    // The base frame's creation, then the buttons, then the adornments; -1 when any fails.
    int OnCreate(CREATESTRUCTW* create);

    // The command bar's buttons, left to right after the menu bar.
    static const TBBUTTON kCommandBarButtons[11];

    DECLARE_MESSAGE_MAP()
};
