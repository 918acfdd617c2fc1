#include "shell/TarnquillView.h"

IMPLEMENT_DYNCREATE(CTarnquillView, CXmlTreeView)

BEGIN_MESSAGE_MAP(CTarnquillView, CXmlTreeView)
END_MESSAGE_MAP()

BOOL CTarnquillView::PreCreateWindow(CREATESTRUCTW& create) { return CXmlTreeView::PreCreateWindow(create); }

void CTarnquillView::OnInitialUpdate() { CXmlTreeView::OnInitialUpdate(); }

void CTarnquillView::OnDraw(CDC*) {}
