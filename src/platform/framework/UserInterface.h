// What the framework needs of the presentation: message boxes, the wait cursor, file dialogs,
// modal dialogs, the message loop and the screen. A backend (the Qt window, or the headless one of
// the tests and the print mode) implements it; the framework calls it and owns none of it.
#pragma once

#include <vector>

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

// What the find bar holds when a search command asks for it.
struct FindRequest {
    CString text;  // the text to find, as typed; empty when nothing is typed
    bool matchCase = false;
};

// One entry of a view's context menu: a command and its text (with its & mnemonic); a command
// of 0 is a separator.
struct ContextMenuEntry {
    UINT command;
    CString text;
};

// The program's commands that a view's find bar, keys and context menu send. The backend sends
// each as WM_COMMAND to the view's frame, which routes it to the view like any other command; an
// id of 0 is a command the program does not offer, and its key or button does nothing.
struct ViewCommandSet {
    UINT findNext = 0;       // Enter in the find bar, its Next button, F3 (opens the bar first when closed)
    UINT findPrevious = 0;   // Shift+Enter in the find bar, its Previous button, Shift+F3
    UINT toggleDetails = 0;  // F4
    // Shown on a right click on the tree or the Menu key, top to bottom. Each entry is enabled as
    // the command's update handler says (the routing of ON_UPDATE_COMMAND_UI), when it is shown.
    std::vector<ContextMenuEntry> contextMenu;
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

    // Find, details and copy. `view` is the view window that a command reached.

    // The view offers these commands: the backend sends them from its find bar, its keys and the
    // context menu on the view's window (see ViewCommandSet). A later call replaces the set.
    virtual void SetViewCommands(HWND view, const ViewCommandSet& commands) = 0;
    // Hands back what the view's find bar holds; false, with `request` left alone, when the bar
    // has never been opened or holds no text.
    virtual bool GetFindRequest(HWND view, FindRequest& request) = 0;
    // Opens the view's find bar (when closed) and puts the focus in its text field, all selected.
    virtual void OpenFindBar(HWND view) = 0;
    // Shows `text` as the find bar's answer ("Not found", "Reached the end; continued from the
    // top", ...); an empty text clears it. Never a modal box.
    virtual void ShowFindStatus(HWND view, const CString& text) = 0;
    // Long work on the view (a search, Expand All Below, Copy XML) calls this every slice with
    // how far it is, `done` of `total` (any unit; total 0 when unknown), and once more with done
    // equal to total when it ends. After half a second of work the backend shows the progress,
    // keeps the window painting and hears Escape; answers false once the user has asked to stop
    // (the work then ends without a result), else true.
    virtual bool ShowWorkProgress(HWND view, ULONGLONG done, ULONGLONG total) = 0;
    // Whether the view's details pane is shown; the backend keeps the choice in its settings.
    virtual bool IsDetailsPaneShown(HWND view) = 0;
    // Shows or hides the view's details pane and remembers the choice in the settings.
    virtual void ShowDetailsPane(HWND view, bool shown) = 0;
    // Puts `text` in the view's details pane, whole (the pane scrolls); an empty text clears it.
    // The program calls this when the selection changes while the pane is shown, and on showing it.
    virtual void ShowDetails(HWND view, const CString& text) = 0;
    // Puts `text` on the clipboard as plain text, whole.
    virtual void SetClipboardText(const CString& text) = 0;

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
