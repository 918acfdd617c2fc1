// What the framework needs of the presentation: message boxes, the wait cursor, file dialogs,
// modal dialogs, the message loop and the screen. A backend (the Qt window, or the headless one of
// the tests and the print mode) implements it; the framework calls it and owns none of it.
#pragma once

#include "platform/framework/String.h"
#include "platform/win/WinUser.h"

enum class FileDialogKind { Open, Save };

struct FileDialogRequest {
    FileDialogKind kind;
    HWND owner;
    CString title;
    CString initialPath;  // a file name or folder to start from; may be empty
    CString filterName;   // empty: all files
    CString filterExtension;
};

class IUserInterface {
public:
    // Shows a message box owned by `owner` (null for none) and returns the button chosen (IDOK ...).
    virtual int ShowMessageBox(HWND owner, const CString& text, const CString& caption, UINT type) = 0;
    // The wait cursor comes (true) or goes (false).
    virtual void ShowWaitCursor(bool shown) = 0;
    // Asks for a file; false when the user cancels. A save dialog asks before replacing a file.
    virtual bool ShowFileDialog(const FileDialogRequest& request, CString& path) = 0;
    // Shows a dialog window and returns once EndDialog has been called for it.
    virtual void RunModalDialog(HWND dialog) = 0;
    // EndDialog was called for a dialog that RunModalDialog shows: its run is to end.
    virtual void EndModalDialog(HWND dialog, int result) = 0;
    // Runs the message loop until QuitMessageLoop; returns its exit code.
    virtual int RunMessageLoop() = 0;
    virtual void QuitMessageLoop(int exitCode) = 0;
    // The part of the screen that windows may use, for centring.
    virtual RECT GetWorkArea() = 0;
    // The average character width and the height of a dialog's font, in pixels: a dialog unit is
    // a quarter of the one across and an eighth of the other down.
    virtual void GetDialogBaseUnits(const CString& fontName, int pointSize, int& width, int& height) = 0;
    // A frame window's look changed (title, menu, command bar, shown or hidden).
    virtual void OnFrameChanged(HWND frame) = 0;

protected:
    ~IUserInterface() = default;
};

// The backend in use; null until one is installed. Installing returns the previous one.
IUserInterface* AfxGetUserInterface();
IUserInterface* AfxSetUserInterface(IUserInterface* userInterface);

// Shows a message box through the backend; IDOK at once when none is installed.
int AfxShowMessageBox(HWND owner, const CString& text, const CString& caption, UINT type);
// Tells the backend, when one is installed, that the frame's look changed.
void AfxNotifyFrameChanged(HWND frame);
