/*
 * Makes the tree control usable as a view and handles its Copy command. The message map sends
 * ID_EDIT_COPY and its enabling to two handlers, and each asks the control for the selection
 * afresh, so none is stored here.
 */
#include "platform/framework/TreeView.h"

#include "platform/framework/CommandIds.h"
#include "platform/framework/UserInterface.h"

IMPLEMENT_DYNAMIC(CTreeView, CCtrlView)

BEGIN_MESSAGE_MAP(CTreeView, CCtrlView)
ON_COMMAND(ID_EDIT_COPY, OnEditCopy)
ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateEditCopy)
END_MESSAGE_MAP()

CTreeView::CTreeView() : CCtrlView(WC_TREEVIEWW, AFX_WS_DEFAULT_VIEW) {}

BOOL CTreeView::PreCreateWindow(CREATESTRUCTW& create)
{
    // Comes first so that the control is set up before its window is created.
    InitTreeViewControl();
    return CCtrlView::PreCreateWindow(create);
}

void CTreeView::OnEditCopy()
{
    const CTreeCtrl tree = GetTreeCtrl();
    HTREEITEM item = tree.GetSelectedItem();
    IUserInterface* userInterface = AfxGetUserInterface();
    CString label;
    // A label that cannot be read (no memory for it) is not copied in part.
    if (!item || !userInterface || !tree.GetItemText(item, label)) return;
    // An empty label counts as read, so it reaches the clipboard too.
    userInterface->SetClipboardText(label);
}

void CTreeView::OnUpdateEditCopy(CCmdUI* state) { state->Enable(GetTreeCtrl().GetSelectedItem() != nullptr); }
