/*
 * Forwards the framework's presentation calls to the one installed backend, with a fixed answer
 * when there is none, and counts nested wait-cursor requests.
 */
#include "platform/framework/UserInterface.h"

#include "platform/framework/CmdTarget.h"

namespace {

IUserInterface* g_userInterface = nullptr;
int g_waitCursorCount = 0;

}  // namespace

IUserInterface* AfxGetUserInterface() { return g_userInterface; }

IUserInterface* AfxSetUserInterface(IUserInterface* userInterface)
{
    IUserInterface* previous = g_userInterface;
    g_userInterface = userInterface;
    return previous;
}

int AfxShowMessageBox(HWND owner, const CString& text, const CString& caption, UINT type)
{
    return g_userInterface ? g_userInterface->ShowMessageBox(owner, text, caption, type) : IDOK;
}

void AfxNotifyFrameChanged(HWND frame)
{
    if (g_userInterface) g_userInterface->OnFrameChanged(frame);
}

int AfxDoWaitCursor(int delta)
{
    const int before = g_waitCursorCount;
    g_waitCursorCount = before + delta < 0 ? 0 : before + delta;
    // Only a change between zero and nonzero reaches the backend: 0 to 1 shows the cursor, 1 to 2
    // is silent, 2 to 0 hides it.
    if (g_userInterface && (before == 0) != (g_waitCursorCount == 0))
        g_userInterface->ShowWaitCursor(g_waitCursorCount > 0);
    return g_waitCursorCount;
}

int AfxGetWaitCursorCount() { return g_waitCursorCount; }
