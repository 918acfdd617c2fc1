/*
 * Ties a window to the document named in its creation context: creation adds the view there,
 * unhandled commands pass on to the document, and destruction removes the view.
 */
#include "platform/framework/View.h"

#include "platform/framework/Document.h"
#include "platform/framework/FrameWnd.h"

IMPLEMENT_DYNAMIC(CView, CWnd)

BEGIN_MESSAGE_MAP(CView, CWnd)
ON_WM_CREATE()
ON_WM_PAINT()
END_MESSAGE_MAP()

CView::~CView()
{
    if (m_pDocument) m_pDocument->RemoveView(this);
}

int CView::OnCreate(CREATESTRUCTW* create)
{
    // A base failure returns before AddView, so the document is not given a view whose creation
    // failed.
    if (CWnd::OnCreate(create) == -1) return -1;
    if (auto* context = static_cast<CCreateContext*>(create->lpCreateParams); context && context->m_pCurrentDoc)
        context->m_pCurrentDoc->AddView(this);
    return 0;
}

void CView::OnPaint()
{
    CDC dc;
    OnDraw(&dc);
}

BOOL CView::OnCmdMsg(UINT id, int code, void* extra)
{
    if (CWnd::OnCmdMsg(id, code, extra)) return TRUE;
    return m_pDocument && m_pDocument->OnCmdMsg(id, code, extra);
}

void CView::OnInitialUpdate() {}

void CView::PostNcDestroy()
{
    if (auto* frame = DYNAMIC_DOWNCAST(CFrameWnd, GetParent()); frame && frame->GetActiveView() == this)
        frame->SetActiveView(nullptr);
    // The view must come from new, and no caller may touch it afterwards.
    delete this;
}
