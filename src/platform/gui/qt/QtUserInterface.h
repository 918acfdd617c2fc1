// CQtUserInterface: the desktop window on Qt 6 Widgets. It makes one CQtMainWindow per frame the
// framework tells it of, shows message boxes, the desktop's file dialogs and the framework's
// dialogs, turns key presses into accelerator commands first, and runs the Qt event loop as the
// message loop. The only code of the program that includes Qt Widgets lives beside it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "platform/framework/UserInterface.h"
#include "platform/gui/qt/QtLoadProgress.h"

class QApplication;
class QDialog;
class CQtDialog;
class CQtMainWindow;

class CQtUserInterface final : public QObject, public IUserInterface {
    Q_OBJECT

public:
    // Uses the running QApplication, or makes one from the arguments (which must outlive it) and
    // owns it. Installs itself as the framework's user interface; the previous one comes back when
    // it goes.
    CQtUserInterface(int& argc, char** argv);
    ~CQtUserInterface() override;
    CQtUserInterface(const CQtUserInterface&) = delete;
    CQtUserInterface& operator=(const CQtUserInterface&) = delete;

    int ShowMessageBox(HWND owner, const CString& text, const CString& caption, UINT type) override;
    void ShowWaitCursor(bool shown) override;
    bool ShowFileDialog(const FileDialogRequest& request, CString& path) override;
    void RunModalDialog(HWND dialog) override;
    void EndModalDialog(HWND dialog, int result) override;
    int RunMessageLoop() override;
    void QuitMessageLoop(int exitCode) override;
    RECT GetWorkArea() override;
    void GetDialogBaseUnits(const CString& fontName, int pointSize, int& width, int& height) override;
    void OnFrameChanged(HWND frame) override;
    // Find, details and copy, in the window of the view's frame. Before that window exists (a
    // view that is being made) the commands are kept for it and the details pane's choice is
    // read from and written to the settings; texts for the bar and the pane are dropped. Work
    // progress goes through LoadProgress(): one that no wait cursor began ends with the report
    // whose `done` reaches a known `total`, or else when the command that began it returns.
    void SetViewCommands(HWND view, const ViewCommandSet& commands) override;
    bool GetFindRequest(HWND view, FindRequest& request) override;
    void OpenFindBar(HWND view) override;
    void ShowFindStatus(HWND view, const CString& text) override;
    bool ShowWorkProgress(HWND view, ULONGLONG done, ULONGLONG total) override;
    bool IsDetailsPaneShown(HWND view) override;
    void ShowDetailsPane(HWND view, bool shown) override;
    void ShowDetails(HWND view, const CString& text) override;
    void SetClipboardText(const CString& text) override;

    // The window of a frame, or null.
    CQtMainWindow* MainWindowOf(HWND frame) const;
    // The window of the frame that holds `view` (or of `view` itself, a frame), or null.
    CQtMainWindow* MainWindowOfView(HWND view) const;
    // The commands `view` offers, or null when it has named none.
    const ViewCommandSet* ViewCommandsOf(HWND view) const;
    // After a command: windows of frames that are gone go too; the others grey out what nothing
    // handles now.
    void AfterCommand();

    // For tests, which cannot drive the desktop's file dialog: answers each file dialog in its
    // place, with a path or nullopt for Cancel.
    void SetFileDialogAnswerer(std::function<std::optional<CString>(const FileDialogRequest&)> answerer)
    {
        m_fileDialogAnswerer = std::move(answerer);
    }
    // For tests: runs with each message box and dialog (the file dialog too, when no answerer is
    // set) once it is up, inside its modal run, to look at it and press one of its buttons. A dialog still open
    // afterwards is cancelled.
    void SetDialogHook(std::function<void(QDialog&)> hook) { m_dialogHook = std::move(hook); }
    // The progress of the long work in progress (a load, Expand All), with its cancel.
    CQtLoadProgress& LoadProgress() { return m_loadProgress; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int RunDialog(QDialog& dialog);
    // While long work runs in a window, its input is dropped but for Escape (a cancel) and the
    // Cancel button; true for an event that is dropped.
    bool FiltersWorkInput(QObject* watched, QEvent* event);
    bool TranslateAccelerator(CQtMainWindow& window, int key, Qt::KeyboardModifiers modifiers);
    QWidget* OwnerWindow(HWND owner) const;
    // Ends the progress that ShowWorkProgress began, when it began one.
    void EndWorkProgress();

    IUserInterface* m_previous;
    std::unique_ptr<QApplication> m_ownApplication;
    std::map<HWND, QPointer<CQtMainWindow>> m_windows;
    std::map<HWND, QPointer<CQtDialog>> m_dialogs;
    std::function<std::optional<CString>(const FileDialogRequest&)> m_fileDialogAnswerer;
    std::function<void(QDialog&)> m_dialogHook;
    std::optional<int> m_pendingQuit;
    int m_loopDepth = 0;
    bool m_waitCursorShown = false;
    CQtLoadProgress m_loadProgress;
    // The progress shown is that of ShowWorkProgress, not of the wait cursor.
    bool m_workProgressShown = false;
    std::map<HWND, ViewCommandSet> m_viewCommands;
};

// The Windows virtual-key code of a Qt key (0 for keys the accelerator tables cannot name).
int VirtualKeyOf(int qtKey);
