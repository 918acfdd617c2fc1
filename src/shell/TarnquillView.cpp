/*
 * Puts the node commands in front of the XML tree view, passing them its start-up, commands and
 * selection changes.
 */
#include "shell/TarnquillView.h"

IMPLEMENT_DYNCREATE(CTarnquillView, CXmlTreeView)

BEGIN_MESSAGE_MAP(CTarnquillView, CXmlTreeView)
ON_NOTIFY_REFLECT(TVN_SELCHANGEDW, OnSelectionChanged)
END_MESSAGE_MAP()

BOOL CTarnquillView::PreCreateWindow(CREATESTRUCTW& create) { return CXmlTreeView::PreCreateWindow(create); }

void CTarnquillView::OnInitialUpdate()
{
    CXmlTreeView::OnInitialUpdate();
    // This object ends with the statement, so nothing kept only in it reaches the next call.
    CNodeCommands(*this).OfferCommands();
}

void CTarnquillView::OnDraw(CDC*) {}

BOOL CTarnquillView::OnCmdMsg(UINT id, int code, void* extra)
{
    return CNodeCommands(*this).OnCmdMsg(id, code, extra) || CXmlTreeView::OnCmdMsg(id, code, extra);
}

void CTarnquillView::OnSelectionChanged(NMHDR*, LRESULT* result)
{
    CNodeCommands(*this).OnSelectionChanged();
    *result = 0;
}
