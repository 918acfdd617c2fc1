/*
 * Fills the main window's command bar while the window is being created. The message map sends
 * WM_CREATE to OnCreate, which runs the base frame's handler first, then inserts the static button
 * table and adds the adornments. A failed step returns -1, which makes window creation fail.
 */
#include "shell/MainFrame.h"

#include "res/Resource.h"

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
ON_WM_CREATE()
END_MESSAGE_MAP()

namespace {

// Covers image indexes 0 to 6 in the table below.
constexpr int kToolImageCount = 7;

}  // namespace

// A separator's image index is its width; 0 takes the bar's default.
const TBBUTTON CMainFrame::kCommandBarButtons[11] = {
    {0, 0, TBSTATE_ENABLED, TBSTYLE_SEP, {0, 0}, 0, 0},
    {0, ID_FILE_NEW, TBSTATE_ENABLED, TBSTYLE_BUTTON, {0, 0}, 0, -1},
    {1, ID_FILE_OPEN, TBSTATE_ENABLED, TBSTYLE_BUTTON, {0, 0}, 0, -1},
    {2, ID_FILE_SAVE, TBSTATE_ENABLED, TBSTYLE_BUTTON, {0, 0}, 0, -1},
    {0, 0, TBSTATE_ENABLED, TBSTYLE_SEP, {0, 0}, 0, -1},
    {3, ID_EDIT_CUT, TBSTATE_ENABLED, TBSTYLE_BUTTON, {0, 0}, 0, -1},
    {4, ID_EDIT_COPY, TBSTATE_ENABLED, TBSTYLE_BUTTON, {0, 0}, 0, -1},
    {5, ID_EDIT_PASTE, TBSTATE_ENABLED, TBSTYLE_BUTTON, {0, 0}, 0, -1},
    {0, 0, TBSTATE_ENABLED, TBSTYLE_SEP, {0, 0}, 0, -1},
    {6, ID_APP_ABOUT, TBSTATE_ENABLED, TBSTYLE_BUTTON, {0, 0}, 0, -1},
    {0, 0, TBSTATE_ENABLED, TBSTYLE_SEP, {0, 0}, 0, 0},
};

// Reduces any nonzero result to 1.
BOOL CMainFrame::PreCreateWindow(CREATESTRUCTW& create) { return CFrameWnd::PreCreateWindow(create) ? 1 : 0; }

int CMainFrame::OnCreate(CREATESTRUCTW* create)
{
    if (CFrameWnd::OnCreate(create) == -1) return -1;
    // 11 is the table's length: seven buttons and four separators.
    if (!GetCommandBar()->InsertButtons(kCommandBarButtons, 11, IDB_TOOLBAR, kToolImageCount)) return -1;
    if (!GetCommandBar()->AddAdornments(0)) return -1;
    return 0;
}
