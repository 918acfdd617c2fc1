// What the framework needs of the presentation: message boxes, the wait cursor and (later) file
// dialogs and the message loop. A backend (the Qt window, or the headless one of the tests and
// the print mode) implements it; the framework calls it and owns none of it.
#pragma once

#include "platform/framework/String.h"
#include "platform/win/WinUser.h"

class IUserInterface {
public:
    // Shows a message box owned by `owner` (null for none) and returns the button chosen (IDOK ...).
    virtual int ShowMessageBox(HWND owner, const CString& text, const CString& caption, UINT type) = 0;
    // The wait cursor comes (true) or goes (false).
    virtual void ShowWaitCursor(bool shown) = 0;

protected:
    ~IUserInterface() = default;
};

// The backend in use; null until one is installed. Installing returns the previous one.
IUserInterface* AfxGetUserInterface();
IUserInterface* AfxSetUserInterface(IUserInterface* userInterface);

// Shows a message box through the backend; IDOK at once when none is installed.
int AfxShowMessageBox(HWND owner, const CString& text, const CString& caption, UINT type);
