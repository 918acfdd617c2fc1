// The user interface without a display: message boxes are recorded and answered from a queue,
// the wait cursor is counted. The tests use it to see what the program shows; the print mode
// uses it to write message boxes to standard error.
#pragma once

#include <deque>
#include <functional>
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

    // Every box shown so far, oldest first.
    const std::vector<MessageBoxRecord>& MessageBoxes() const { return m_messageBoxes; }
    void ClearMessageBoxes() { m_messageBoxes.clear(); }
    // The answer to the next box; IDOK when none is queued.
    void QueueAnswer(int answer) { m_answers.push_back(answer); }
    // Called with each box as it is shown.
    void SetMessageBoxListener(std::function<void(const MessageBoxRecord&)> listener) { m_listener = std::move(listener); }

    bool IsWaitCursorShown() const { return m_waitCursorShown; }
    // How many times the wait cursor came.
    int WaitCursorShowCount() const { return m_waitCursorShowCount; }

private:
    IUserInterface* m_previous;
    std::vector<MessageBoxRecord> m_messageBoxes;
    std::deque<int> m_answers;
    std::function<void(const MessageBoxRecord&)> m_listener;
    bool m_waitCursorShown = false;
    int m_waitCursorShowCount = 0;
};
