// CCtrlView: a view whose window is a control of the given window class; the control draws
// itself.
#pragma once

#include "platform/framework/View.h"

class CCtrlView : public CView {
    DECLARE_DYNAMIC(CCtrlView)

public:
    CCtrlView(LPCWSTR className, DWORD defaultStyle);

    // Puts the control's class into the creation record and ORs in the default style.
    BOOL PreCreateWindow(CREATESTRUCTW& create) override;
    void OnDraw(CDC* dc) override;
    // The control paints itself.
    void OnPaint() { Default(); }

protected:
    CString m_strClass;
    DWORD m_dwDefaultStyle;

    DECLARE_MESSAGE_MAP()
};
