#include "platform/framework/CtrlView.h"

IMPLEMENT_DYNAMIC(CCtrlView, CView)

CCtrlView::CCtrlView(LPCWSTR className, DWORD defaultStyle) : m_strClass(className), m_dwDefaultStyle(defaultStyle) {}

BOOL CCtrlView::PreCreateWindow(CREATESTRUCTW& create)
{
    create.lpszClass = m_strClass;
    create.style |= static_cast<LONG>(m_dwDefaultStyle);
    return CView::PreCreateWindow(create);
}

void CCtrlView::OnDraw(CDC*) {}
