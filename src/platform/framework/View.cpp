#include "platform/framework/View.h"

IMPLEMENT_DYNAMIC(CView, CWnd)

void CView::OnInitialUpdate() {}

void CView::PostNcDestroy() { delete this; }
