// CTreeView: a view whose window is the tree control ("SysTreeView32"). Its default Copy (Edit >
// Copy, ID_EDIT_COPY) puts the selected item's label, whole, on the clipboard, and is enabled
// exactly while an item is selected.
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

protected:
    // The selected item's label to the clipboard, through the backend; nothing without a selection.
    void OnEditCopy();
    void OnUpdateEditCopy(CCmdUI* state);

    DECLARE_MESSAGE_MAP()
};
