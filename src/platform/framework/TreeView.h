// CTreeView: a view whose window is the tree control ("SysTreeView32").
#pragma once

#include "platform/framework/CtrlView.h"
#include "platform/framework/TreeCtrl.h"

class CTreeView : public CCtrlView {
    DECLARE_DYNAMIC(CTreeView)

public:
    CTreeView();

    // The tree control that this view is; valid while the window exists.
    CTreeCtrl GetTreeCtrl() const { return CTreeCtrl(m_hWnd); }

    BOOL PreCreateWindow(CREATESTRUCTW& create) override;
};
