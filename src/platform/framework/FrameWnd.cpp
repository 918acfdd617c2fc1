/*
 * Builds a frame window, routes commands through it and takes it down again. LoadFrame starts the
 * creation, during which OnCreate makes the menu bar and then, through OnCreateClient and
 * CreateView, the view; a failure in either step refuses the window. The active view decides who
 * sees a command first, which document names the title and which one is asked before closing.
 * PostNcDestroy ends the object's life.
 */
#include "platform/framework/FrameWnd.h"

#include "platform/framework/Document.h"
#include "platform/framework/Resources.h"
#include "platform/framework/UserInterface.h"
#include "platform/framework/View.h"
#include "platform/framework/WinApp.h"

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_WM_CREATE()
ON_WM_CLOSE()
END_MESSAGE_MAP()

namespace {

// The frame's title in its resource string: the text before the first line break.
CString FrameTitle(UINT resourceId)
{
    const CString text = AfxLoadString(resourceId);
    // For "Editor\nText" the break is at 6, which gives "Editor"; a string without a break is the
    // title whole.
    const std::size_t end = text.Str().find(u'\n');
    return end == std::u16string::npos ? text : CString(text.Str().substr(0, end));
}

}  // namespace

CFrameWnd::~CFrameWnd()
{
    if (m_hAccelTable) DestroyAcceleratorTable(m_hAccelTable);
}

BOOL CFrameWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context)
{
    // Must be set before CreateEx: OnCreate runs inside that call and takes the menu bar's
    // resource id from here.
    m_nIDHelp = resourceId;
    const RECT area{0, 0, 800, 600};
    if (!CreateEx(0, nullptr, FrameTitle(resourceId), style, area, parent, 0, context)) return FALSE;
    // Accelerators are optional: without the resource the table stays null, PreTranslateMessage
    // returns FALSE and the frame still loads.
    if (const AcceleratorTemplate* accelerators = AfxLoadAcceleratorTemplate(resourceId))
        m_hAccelTable = CreateAcceleratorTableW(accelerators->entries, static_cast<int>(accelerators->count));
    AfxNotifyFrameChanged(m_hWnd);
    return TRUE;
}

int CFrameWnd::OnCreate(CREATESTRUCTW* create)
{
    if (CWnd::OnCreate(create) == -1) return -1;
    if (!m_commandBar.InsertMenuBar(m_nIDHelp)) return -1;
    // This is the pointer LoadFrame gave CreateEx as its last argument; it may be null.
    auto* context = static_cast<CCreateContext*>(create->lpCreateParams);
    if (!OnCreateClient(create, context)) return -1;
    return 0;
}

BOOL CFrameWnd::OnCreateClient(CREATESTRUCTW*, CCreateContext* context)
{
    // Without a context or a view class the frame is made with no view, which counts as success.
    if (context && context->m_pNewViewClass) return CreateView(context) ? TRUE : FALSE;
    return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* context, UINT id)
{
    auto* view = DYNAMIC_DOWNCAST(CView, context->m_pNewViewClass->CreateObject());
    if (!view) return nullptr;
    const RECT area{0, 0, 800, 600};
    // A view that fails to be made deletes itself with its window.
    if (!view->CreateEx(0, nullptr, u"", AFX_WS_DEFAULT_VIEW, area, this, id, context)) return nullptr;
    return view;
}

void CFrameWnd::SetActiveView(CView* view)
{
    m_pViewActive = view;
    AfxNotifyFrameChanged(m_hWnd);
}

CDocument* CFrameWnd::GetActiveDocument() const { return m_pViewActive ? m_pViewActive->GetDocument() : nullptr; }

BOOL CFrameWnd::OnCmdMsg(UINT id, int code, void* extra)
{
    // The first target that returns TRUE ends the route, so the order of these calls decides who
    // wins.
    if (m_pViewActive && m_pViewActive->OnCmdMsg(id, code, extra)) return TRUE;
    if (CWnd::OnCmdMsg(id, code, extra)) return TRUE;
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(id, code, extra);
}

BOOL CFrameWnd::IsCommandEnabled(UINT id)
{
    if (id == 0) return FALSE;
    CCmdUI state(id);
    // The query takes the same route as the command itself, so a command that no target answers
    // counts as disabled.
    return OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &state) && state.m_bEnabled;
}

BOOL CFrameWnd::PreTranslateMessage(MSG* message)
{
    return m_hAccelTable && TranslateAcceleratorW(m_hWnd, m_hAccelTable, message) ? TRUE : FALSE;
}

void CFrameWnd::InitialUpdateFrame(CDocument* document, BOOL makeVisible)
{
    CView* first = nullptr;
    if (document) {
        for (CView* view : document->GetViews()) {
            // A document's views may sit in other frames; those are left to their own frame.
            if (view->GetParent() != this) continue;
            if (!first) first = view;
            view->OnInitialUpdate();
        }
    }
    // The user interface redraws the whole frame at each report: it hears of this one once, from
    // the title update, when the active view, the visibility and the title are all in place.
    if (!m_pViewActive && first) m_pViewActive = first;
    if (makeVisible) ShowWindow(SW_SHOW);
    OnUpdateFrameTitle(TRUE);
}

void CFrameWnd::OnUpdateFrameTitle(BOOL addToTitle)
{
    CString title = FrameTitle(m_nIDHelp);
    CDocument* document = GetActiveDocument();
    // A document titled "Notes" in a frame titled "Editor" gives "Notes - Editor"; an untitled
    // document leaves "Editor" alone.
    if (addToTitle && document && !document->GetTitle().IsEmpty())
        title = document->GetTitle() + CString(u" - ") + title;
    SetWindowText(title);
    AfxNotifyFrameChanged(m_hWnd);
}

void CFrameWnd::OnClose()
{
    if (CDocument* document = GetActiveDocument()) {
        // A false answer cancels the close and leaves the window as it is.
        if (!document->SaveModified()) return;
        document->OnCloseDocument();
        return;
    }
    DestroyWindow();
}

void CFrameWnd::PostNcDestroy()
{
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == this) {
        // Cleared before the delete below, so that the application keeps no pointer to a dead
        // frame; only the main window's end stops the message loop.
        app->m_pMainWnd = nullptr;
        if (IUserInterface* userInterface = AfxGetUserInterface()) userInterface->QuitMessageLoop(0);
    }
    // The frame must come from new, and nothing may touch its members after this.
    delete this;
}
