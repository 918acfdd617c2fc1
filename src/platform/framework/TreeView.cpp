#include "platform/framework/TreeView.h"

IMPLEMENT_DYNAMIC(CTreeView, CCtrlView)

CTreeView::CTreeView() : CCtrlView(WC_TREEVIEWW, AFX_WS_DEFAULT_VIEW) {}

BOOL CTreeView::PreCreateWindow(CREATESTRUCTW& create)
{
    InitTreeViewControl();
    return CCtrlView::PreCreateWindow(create);
}
