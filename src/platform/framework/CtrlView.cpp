/*
 * Lets a control's window class serve as a view: the creation record takes its class and style,
 * and painting goes to default handling.
 */
#include "platform/framework/CtrlView.h"

IMPLEMENT_DYNAMIC(CCtrlView, CView)

BEGIN_MESSAGE_MAP(CCtrlView, CView)
ON_WM_PAINT()
END_MESSAGE_MAP()

CCtrlView::CCtrlView(LPCWSTR className, DWORD defaultStyle) : m_strClass(className), m_dwDefaultStyle(defaultStyle) {}

BOOL CCtrlView::PreCreateWindow(CREATESTRUCTW& create)
{
    create.lpszClass = m_strClass;
    create.style |= static_cast<LONG>(m_dwDefaultStyle);
    return CView::PreCreateWindow(create);
}

void CCtrlView::OnDraw(CDC*) {}
