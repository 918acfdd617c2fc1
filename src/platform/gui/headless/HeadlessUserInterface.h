// The user interface without a display: message boxes are recorded and answered from a queue,
// file dialogs answered from a queue, modal dialogs handed to a script (by default: press OK),
// the wait cursor counted; the find bar's request is set by the test, and what the program shows
// in the find bar, the details pane and the clipboard is recorded. The tests use it to see what the program shows; the
// print mode uses it to write message boxes to standard error.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "platform/framework/UserInterface.h"

struct MessageBoxRecord {
    HWND owner;
    CString text;
    CString caption;
    UINT type;
};

class CHeadlessUserInterface final : public IUserInterface {
public:
    // Installs itself as the framework's user interface; the previous one comes back when it goes.
    CHeadlessUserInterface();
    ~CHeadlessUserInterface();
    CHeadlessUserInterface(const CHeadlessUserInterface&) = delete;
    CHeadlessUserInterface& operator=(const CHeadlessUserInterface&) = delete;

    int ShowMessageBox(HWND owner, const CString& text, const CString& caption, UINT type) override;
    void ShowWaitCursor(bool shown) override;
    bool ShowFileDialog(const FileDialogRequest& request, CString& path) override;
    void RunModalDialog(HWND dialog) override;
    void EndModalDialog(HWND dialog, int result) override { m_lastDialogResult = result; }
    int RunMessageLoop() override;
    void QuitMessageLoop(int exitCode) override;
    RECT GetWorkArea() override { return m_workArea; }
    void GetDialogBaseUnits(const CString& fontName, int pointSize, int& width, int& height) override;
    void OnFrameChanged(HWND) override {}
    void SetViewCommands(HWND view, const ViewCommandSet& commands) override;
    bool GetFindRequest(HWND view, FindRequest& request) override;
    void OpenFindBar(HWND) override { ++m_findBarOpenCount; }
    void ShowFindStatus(HWND, const CString& text) override { m_findStatuses.push_back(text); }
    bool ShowWorkProgress(HWND view, ULONGLONG done, ULONGLONG total) override;
    bool IsDetailsPaneShown(HWND) override { return m_detailsPaneShown; }
    void ShowDetailsPane(HWND, bool shown) override { m_detailsPaneShown = shown; }
    void ShowDetails(HWND, const CString& text) override { m_details = text; }
    void SetClipboardText(const CString& text) override { m_clipboard = text; }

    // Every box shown so far, oldest first.
    const std::vector<MessageBoxRecord>& MessageBoxes() const { return m_messageBoxes; }
    void ClearMessageBoxes() { m_messageBoxes.clear(); }
    // The answer to the next box; IDOK when none is queued.
    void QueueAnswer(int answer) { m_answers.push_back(answer); }
    // Called with each box as it is shown.
    void SetMessageBoxListener(std::function<void(const MessageBoxRecord&)> listener)
    {
        m_listener = std::move(listener);
    }

    // The answer to the next file dialog: a path, or nullopt for Cancel (also when none is queued).
    void QueueFileDialogAnswer(std::optional<CString> path) { m_fileAnswers.push_back(std::move(path)); }
    const std::vector<FileDialogRequest>& FileDialogs() const { return m_fileDialogs; }

    // What a modal dialog does while it runs; the default presses OK (WM_COMMAND IDOK).
    void SetModalDialogScript(std::function<void(HWND dialog)> script) { m_modalScript = std::move(script); }
    int ModalDialogCount() const { return m_modalDialogs; }
    int LastDialogResult() const { return m_lastDialogResult; }

    // What runs inside the message loop, before it ends by itself (when nothing quits it).
    void SetMessageLoopScript(std::function<void()> script) { m_loopScript = std::move(script); }

    // The commands the last SetViewCommands gave, and to which view; empty before any.
    const ViewCommandSet& ViewCommands() const { return m_viewCommands; }
    HWND ViewCommandsView() const { return m_viewCommandsView; }
    // What the find bar holds from now on; nullopt (the start) for a bar never opened.
    void SetFindRequest(std::optional<FindRequest> request) { m_findRequest = std::move(request); }
    // How many times the program asked for the find bar to open.
    int FindBarOpenCount() const { return m_findBarOpenCount; }
    // Every find-bar answer shown so far, oldest first; the last one or empty.
    const std::vector<CString>& FindStatuses() const { return m_findStatuses; }
    CString LastFindStatus() const { return m_findStatuses.empty() ? CString() : m_findStatuses.back(); }
    void ClearFindStatuses() { m_findStatuses.clear(); }
    // Long work: every report, and a cancel from the report numbered `reports` (1 is the first)
    // on; 0, the start, never cancels. A report answers false once it has cancelled.
    struct ProgressRecord {
        HWND view;
        ULONGLONG done;
        ULONGLONG total;
    };
    const std::vector<ProgressRecord>& ProgressReports() const { return m_progressReports; }
    void ClearProgressReports() { m_progressReports.clear(); }
    void CancelWorkAtReport(int reports) { m_cancelAtReport = reports; }
    // Called with each report as it comes (before its answer is decided).
    void SetProgressListener(std::function<void(const ProgressRecord&)> listener)
    {
        m_progressListener = std::move(listener);
    }
    // The details pane: shown or not (hidden at the start), and the text last given to it.
    bool DetailsPaneShown() const { return m_detailsPaneShown; }
    const CString& DetailsText() const { return m_details; }
    // The text last put on the clipboard; empty at the start.
    const CString& ClipboardText() const { return m_clipboard; }

    bool IsWaitCursorShown() const { return m_waitCursorShown; }
    // How many times the wait cursor came.
    int WaitCursorShowCount() const { return m_waitCursorShowCount; }

private:
    IUserInterface* m_previous;
    std::vector<MessageBoxRecord> m_messageBoxes;
    std::deque<int> m_answers;
    std::function<void(const MessageBoxRecord&)> m_listener;
    std::deque<std::optional<CString>> m_fileAnswers;
    std::vector<FileDialogRequest> m_fileDialogs;
    std::function<void(HWND)> m_modalScript;
    std::function<void()> m_loopScript;
    std::optional<int> m_quitCode;
    const RECT m_workArea{0, 0, 1024, 768};
    int m_modalDialogs = 0;
    int m_lastDialogResult = 0;
    bool m_waitCursorShown = false;
    int m_waitCursorShowCount = 0;
    ViewCommandSet m_viewCommands;
    HWND m_viewCommandsView = nullptr;
    std::optional<FindRequest> m_findRequest;
    int m_findBarOpenCount = 0;
    std::vector<CString> m_findStatuses;
    std::vector<ProgressRecord> m_progressReports;
    std::function<void(const ProgressRecord&)> m_progressListener;
    int m_cancelAtReport = 0;
    bool m_detailsPaneShown = false;
    CString m_details;
    CString m_clipboard;
};
