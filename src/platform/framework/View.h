// CView: a window that shows a document inside a frame. A view attaches itself to the document
// of its creation context and owns itself: the object is deleted when its window goes.
#pragma once

#include "platform/framework/Wnd.h"

class CDocument;

// A drawing surface handed to paint hooks; the backends draw, so it carries nothing yet.
class CDC {};

// WS_CHILD | WS_VISIBLE | WS_BORDER: the style every view starts from.
inline constexpr DWORD AFX_WS_DEFAULT_VIEW = WS_CHILD | WS_VISIBLE | WS_BORDER;

class CView : public CWnd {
    DECLARE_DYNAMIC(CView)

public:
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }

    // The first-update hook: runs each time a document is shown in the view.
    virtual void OnInitialUpdate();
    // The paint hook.
    virtual void OnDraw(CDC* dc) = 0;
    // Routes a command to the view, then to its document.
    BOOL OnCmdMsg(UINT id, int code, void* extra) override;

    int OnCreate(CREATESTRUCTW* create);
    void OnPaint();

    CDocument* m_pDocument = nullptr;

protected:
    CView() = default;
    void PostNcDestroy() override;

    DECLARE_MESSAGE_MAP()
};
