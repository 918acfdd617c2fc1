#include "platform/framework/Document.h"

#include <algorithm>

#include "platform/files/Files.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/View.h"
#include "platform/framework/WinApp.h"

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

namespace {

constexpr UINT kSaveId = 57603;
constexpr UINT kSaveAsId = 57604;
constexpr UINT kErrorBox = MB_OK | MB_ICONEXCLAMATION;

CString FileNameOf(const CString& path)
{
    const std::u16string& text = path.Str();
    const std::size_t slash = text.find_last_of(u'/');
    return CString(slash == std::u16string::npos ? text : text.substr(slash + 1));
}

}  // namespace

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
    ON_COMMAND(kSaveId, OnFileSave)
    ON_COMMAND(kSaveAsId, OnFileSaveAs)
END_MESSAGE_MAP()

CString AfxFileErrorText(const WCHAR* action, const CString& path, DWORD error)
{
    CString text;
    text.Format(u"Could not %s \u201C%s\u201D.\n\n%s", action, path.GetString(), FormatErrorMessage(error).c_str());
    return text;
}

CDocument::~CDocument()
{
    for (CView* view : m_views) view->m_pDocument = nullptr;
    if (m_pDocTemplate) m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(const CString& title)
{
    m_strTitle = title;
    for (CView* view : m_views) {
        if (auto* frame = DYNAMIC_DOWNCAST(CFrameWnd, view->GetParent())) frame->OnUpdateFrameTitle(TRUE);
    }
}

void CDocument::SetPathName(const CString& path, BOOL addToRecentFiles)
{
    m_strPathName = path;
    SetTitle(FileNameOf(path));
    if (addToRecentFiles) {
        if (CWinApp* app = AfxGetApp()) app->AddToRecentFileList(path);
    }
}

void CDocument::AddView(CView* view)
{
    if (!view || std::find(m_views.begin(), m_views.end(), view) != m_views.end()) return;
    m_views.push_back(view);
    view->m_pDocument = this;
}

void CDocument::RemoveView(CView* view)
{
    m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
    if (view && view->m_pDocument == this) view->m_pDocument = nullptr;
}

BOOL CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.Empty();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnOpenDocument(const CString& path)
{
    HANDLE file = CreateFileW(path.GetString(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        AfxMessageBox(AfxFileErrorText(u"open", path, GetLastError()), kErrorBox);
        return FALSE;
    }
    DeleteContents();
    {
        CArchive archive(file, CArchive::load);
        Serialize(archive);
    }
    CloseHandle(file);
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(const CString& path)
{
    // No sharing: a file that anyone holds is refused here, before anything is truncated.
    HANDLE file = CreateFileW(path.GetString(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        AfxMessageBox(AfxFileErrorText(u"save", path, GetLastError()), kErrorBox);
        return FALSE;
    }
    BOOL written = FALSE;
    {
        CArchive archive(file, CArchive::store);
        Serialize(archive);
        written = archive.Flush();
        if (!written) AfxMessageBox(AfxFileErrorText(u"save", path, archive.GetError()), kErrorBox);
    }
    CloseHandle(file);
    if (written) SetModifiedFlag(FALSE);
    return written;
}

void CDocument::OnCloseDocument()
{
    // Closing the frames destroys the views; the document goes last.
    const std::vector<CView*> views = m_views;
    for (CView* view : views) {
        if (CWnd* frame = view->GetParent()) frame->DestroyWindow();
    }
    DeleteContents();
    if (m_bAutoDelete) delete this;
}

BOOL CDocument::SaveModified()
{
    if (!IsModified()) return TRUE;
    CString prompt;
    prompt.Format(u"Save the changes to \u201C%s\u201D?", m_strTitle.GetString());
    switch (AfxMessageBox(prompt, MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDCANCEL: return FALSE;
    case IDYES: return DoFileSave();
    default: return TRUE;
    }
}

BOOL CDocument::DoSave(const CString& path, BOOL replace)
{
    CString target = path;
    if (target.IsEmpty()) {
        CWinApp* app = AfxGetApp();
        target = m_strPathName.IsEmpty() ? m_strTitle : m_strPathName;
        if (!app || !app->DoPromptFileName(target, CString(u"Save As"), FALSE, m_pDocTemplate)) return FALSE;
    }
    if (!OnSaveDocument(target)) return FALSE;
    if (replace) SetPathName(target);
    return TRUE;
}

BOOL CDocument::DoFileSave() { return DoSave(m_strPathName); }

void CDocument::OnFileSave() { DoFileSave(); }

void CDocument::OnFileSaveAs() { DoSave(CString()); }
