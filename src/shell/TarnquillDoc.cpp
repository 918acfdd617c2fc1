#include "shell/TarnquillDoc.h"

#include "platform/framework/FrameWnd.h"
#include "platform/framework/WinApp.h"
#include "shell/TarnquillView.h"

IMPLEMENT_DYNCREATE(CTarnquillDoc, CDocument)

BEGIN_MESSAGE_MAP(CTarnquillDoc, CDocument)
END_MESSAGE_MAP()

void CTarnquillDoc::Serialize(CArchive&) {}

BOOL CTarnquillDoc::OnNewDocument() { return CDocument::OnNewDocument() ? TRUE : FALSE; }

BOOL CTarnquillDoc::OnOpenDocument(const CString& path)
{
    if (!CDocument::OnOpenDocument(path)) return FALSE;
    CTarnquillView* view = FindTreeView();
    if (!view) return FALSE;
    return view->LoadXmlFile(path) ? TRUE : FALSE;
}

CTarnquillView* CTarnquillDoc::FindTreeView()
{
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd) {
        auto* frame = DYNAMIC_DOWNCAST(CFrameWnd, app->m_pMainWnd);
        CView* active = frame ? frame->GetActiveView() : nullptr;
        return active ? DYNAMIC_DOWNCAST(CTarnquillView, active) : nullptr;
    }
    for (CView* view : GetViews())
        if (auto* treeView = DYNAMIC_DOWNCAST(CTarnquillView, view)) return treeView;
    return nullptr;
}
