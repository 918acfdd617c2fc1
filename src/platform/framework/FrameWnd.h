// CFrameWnd: a frame window built from the resources of one id: its command bar with the menu bar,
// its accelerator table, its icon and its title. It holds the views, keeps the active one, and
// routes every command: the active view (and through it its document), then the frame, then the
// application.
#pragma once

#include "platform/framework/CommandBar.h"
#include "platform/framework/Wnd.h"

class CDocument;
class CDocTemplate;
class CView;
class CFrameWnd;

inline constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;
inline constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000;
inline constexpr DWORD FWS_ADDTOTITLE = 0x00008000;

// What the framework hands a frame while it is made: the view class to make and its document.
struct CCreateContext {
    CRuntimeClass* m_pNewViewClass = nullptr;
    CDocument* m_pCurrentDoc = nullptr;
    CDocTemplate* m_pNewDocTemplate = nullptr;
    CView* m_pLastView = nullptr;
    CFrameWnd* m_pCurrentFrame = nullptr;
};

class CFrameWnd : public CWnd {
    DECLARE_DYNCREATE(CFrameWnd)

public:
    CFrameWnd() = default;
    ~CFrameWnd() override;

    // Makes the frame from the resources of `resourceId`: the title from its string, then the
    // window (whose creation handler builds the command bar and the views), then the
    // accelerator table. FALSE when the window could not be made.
    virtual BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, CWnd* parent = nullptr,
                           CCreateContext* context = nullptr);

    CView* GetActiveView() const { return m_pViewActive; }
    void SetActiveView(CView* view);
    CDocument* GetActiveDocument() const;
    CCommandBar* GetCommandBar() { return &m_commandBar; }

    // TRUE when some target on the command's route handles it and its update handler, if any,
    // leaves it enabled; the backend greys out the rest.
    BOOL IsCommandEnabled(UINT id);
    // Turns a key press into a command through the accelerator table; TRUE when it did.
    BOOL PreTranslateMessage(MSG* message);

    // Runs the first-update hook of each view of `document`, makes the first one active, shows the
    // frame when asked and sets the title, which tells the user interface once.
    void InitialUpdateFrame(CDocument* document, BOOL makeVisible);
    // Sets the title (the active document's title first, with `addToTitle`) and tells the user
    // interface; an override calls this one.
    virtual void OnUpdateFrameTitle(BOOL addToTitle);

    BOOL OnCmdMsg(UINT id, int code, void* extra) override;

    // The creation handler: the command bar with the menu bar of the frame's resource id, then
    // the views; -1 when either cannot be made.
    int OnCreate(CREATESTRUCTW* create);
    void OnClose();
    virtual BOOL OnCreateClient(CREATESTRUCTW* create, CCreateContext* context);
    // Makes a view of the context's class as a child of the frame; null when it fails.
    CWnd* CreateView(CCreateContext* context, UINT id = AFX_IDW_PANE_FIRST);

protected:
    void PostNcDestroy() override;

    DECLARE_MESSAGE_MAP()

private:
    UINT m_nIDHelp = 0;
    CView* m_pViewActive = nullptr;
    HACCEL m_hAccelTable = nullptr;
    CCommandBar m_commandBar;
};
