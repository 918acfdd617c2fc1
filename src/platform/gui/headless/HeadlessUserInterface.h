// The user interface without a display: message boxes are recorded and answered from a queue,
// file dialogs answered from a queue, modal dialogs handed to a script (by default: press OK),
// the wait cursor counted. The tests use it to see what the program shows; the print mode uses
// it to write message boxes to standard error.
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

    // Every box shown so far, oldest first.
    const std::vector<MessageBoxRecord>& MessageBoxes() const { return m_messageBoxes; }
    void ClearMessageBoxes() { m_messageBoxes.clear(); }
    // The answer to the next box; IDOK when none is queued.
    void QueueAnswer(int answer) { m_answers.push_back(answer); }
    // Called with each box as it is shown.
    void SetMessageBoxListener(std::function<void(const MessageBoxRecord&)> listener) { m_listener = std::move(listener); }

    // The answer to the next file dialog: a path, or nullopt for Cancel (also when none is queued).
    void QueueFileDialogAnswer(std::optional<CString> path) { m_fileAnswers.push_back(std::move(path)); }
    const std::vector<FileDialogRequest>& FileDialogs() const { return m_fileDialogs; }

    // What a modal dialog does while it runs; the default presses OK (WM_COMMAND IDOK).
    void SetModalDialogScript(std::function<void(HWND dialog)> script) { m_modalScript = std::move(script); }
    int ModalDialogCount() const { return m_modalDialogs; }
    int LastDialogResult() const { return m_lastDialogResult; }

    // What runs inside the message loop, before it ends by itself (when nothing quits it).
    void SetMessageLoopScript(std::function<void()> script) { m_loopScript = std::move(script); }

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
};
