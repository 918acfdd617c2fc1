/*
 * Answers user-interface calls from state set beforehand: queued answers are taken oldest first,
 * and scripts and listeners run synchronously inside the call that needs them. They must therefore
 * be in place before the calls they are meant for.
 */
#include "platform/gui/headless/HeadlessUserInterface.h"

CHeadlessUserInterface::CHeadlessUserInterface() : m_previous(AfxSetUserInterface(this)) {}

// Instances have to go in reverse order of creation, since each puts back the one it replaced.
CHeadlessUserInterface::~CHeadlessUserInterface() { AfxSetUserInterface(m_previous); }

int CHeadlessUserInterface::ShowMessageBox(HWND owner, const CString& text, const CString& caption, UINT type)
{
    m_messageBoxes.push_back({owner, text, caption, type});
    // The listener runs before the queue is read, so it can still queue the answer to this very
    // box. Its reference points into the vector and holds only until the list grows or is cleared.
    if (m_listener) m_listener(m_messageBoxes.back());
    if (m_answers.empty()) return IDOK;
    const int answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

void CHeadlessUserInterface::ShowWaitCursor(bool shown)
{
    // Only a change from hidden to shown counts: true, true, false, true gives 2.
    if (shown && !m_waitCursorShown) ++m_waitCursorShowCount;
    m_waitCursorShown = shown;
}

bool CHeadlessUserInterface::ShowFileDialog(const FileDialogRequest& request, CString& path)
{
    m_fileDialogs.push_back(request);
    if (m_fileAnswers.empty()) return false;
    std::optional<CString> answer = std::move(m_fileAnswers.front());
    m_fileAnswers.pop_front();
    // A queued nullopt is used up like any other answer, and `path` keeps its old value.
    if (!answer) return false;
    path = *answer;
    return true;
}

void CHeadlessUserInterface::RunModalDialog(HWND dialog)
{
    ++m_modalDialogs;
    if (m_modalScript) m_modalScript(dialog);
    else SendMessageW(dialog, WM_COMMAND, IDOK, 0);
}

int CHeadlessUserInterface::RunMessageLoop()
{
    // A code left from an earlier run, or set before the loop starts, is dropped; only a quit from
    // within the script counts.
    m_quitCode.reset();
    if (m_loopScript) m_loopScript();
    return m_quitCode.value_or(0);
}

void CHeadlessUserInterface::QuitMessageLoop(int exitCode) { m_quitCode = exitCode; }

void CHeadlessUserInterface::GetDialogBaseUnits(const CString&, int pointSize, int& width, int& height)
{
    // A font of n points, taken as n pixels high at 96 dots per inch and half as wide on average.
    height = pointSize * 96 / 72 + 3;
    // For 9 points the height is 12 + 3 = 15 and the width 7, as the division drops the half.
    width = height / 2;
}

void CHeadlessUserInterface::SetViewCommands(HWND view, const ViewCommandSet& commands)
{
    m_viewCommandsView = view;
    m_viewCommands = commands;
}

bool CHeadlessUserInterface::GetFindRequest(HWND, FindRequest& request)
{
    if (!m_findRequest || m_findRequest->text.IsEmpty()) return false;
    request = *m_findRequest;
    return true;
}

bool CHeadlessUserInterface::ShowWorkProgress(HWND view, ULONGLONG done, ULONGLONG total)
{
    m_progressReports.push_back({view, done, total});
    if (m_progressListener) m_progressListener(m_progressReports.back());
    // With m_cancelAtReport at 3, reports 1 and 2 answer true and the third onwards false. The
    // number is the list's size, so clearing the reports starts the count again.
    return m_cancelAtReport == 0 || static_cast<int>(m_progressReports.size()) < m_cancelAtReport;
}
