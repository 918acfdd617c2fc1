#include "platform/gui/headless/HeadlessUserInterface.h"

CHeadlessUserInterface::CHeadlessUserInterface() : m_previous(AfxSetUserInterface(this)) {}

CHeadlessUserInterface::~CHeadlessUserInterface() { AfxSetUserInterface(m_previous); }

int CHeadlessUserInterface::ShowMessageBox(HWND owner, const CString& text, const CString& caption, UINT type)
{
    m_messageBoxes.push_back({owner, text, caption, type});
    if (m_listener) m_listener(m_messageBoxes.back());
    if (m_answers.empty()) return IDOK;
    const int answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

void CHeadlessUserInterface::ShowWaitCursor(bool shown)
{
    if (shown && !m_waitCursorShown) ++m_waitCursorShowCount;
    m_waitCursorShown = shown;
}
