#include "platform/framework/Document.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/files/Files.h"
#include "platform/framework/CommandIds.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/View.h"
#include "platform/framework/WinApp.h"

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

namespace {

constexpr UINT kErrorBox = MB_OK | MB_ICONEXCLAMATION;

}  // namespace

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
ON_COMMAND(ID_FILE_SAVE, OnFileSave)
ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
END_MESSAGE_MAP()

CString AfxFileErrorText(const WCHAR* action, const CString& path, DWORD error)
{
    CString text;
    text.Format(u"Could not %s \u201C%s\u201D.\n\n%s", action, path.GetString(), FormatErrorMessage(error).c_str());
    return text;
}

CString AfxGetFileName(const CString& path)
{
    const std::u16string& text = path.Str();
    const std::size_t slash = text.find_last_of(u'/');
    return CString(slash == std::u16string::npos ? text : text.substr(slash + 1));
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
    SetTitle(AfxGetFileName(path));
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
    // A program that writes into a named pipe waits for a reader and writes as soon as this open
    // lets it; if it wrote while no reader had the pipe open, between this step and the load's
    // own open, it would be stopped and the document lost. So the pipe opened here stays open
    // until the next open, when the load's stream has long opened it too.
    static HANDLE pipeUntilTheNextOpen = INVALID_HANDLE_VALUE;
    if (pipeUntilTheNextOpen != INVALID_HANDLE_VALUE) {
        CloseHandle(pipeUntilTheNextOpen);
        pipeUntilTheNextOpen = INVALID_HANDLE_VALUE;
    }
    HANDLE file = CreateFileW(path.GetString(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        AfxMessageBox(AfxFileErrorText(u"open", path, GetLastError()), kErrorBox);
        return FALSE;
    }
    // A document is read from a file or a pipe. A device never ends (/dev/zero), waits for a
    // person (a terminal) or holds nothing (/dev/null); it is refused here, by what it is. So is
    // a file that only looks like a regular file and has nothing to read yet (/proc/kmsg): a
    // load would wait for it, perhaps for ever.
    const DWORD type = GetFileType(file);
    DWORD error = ERROR_SUCCESS;
    if (type != FILE_TYPE_DISK && type != FILE_TYPE_PIPE)
        error = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_BAD_DEVICE;
    else if (type == FILE_TYPE_DISK && !CanReadWithoutWaiting(file)) error = GetLastError();
    if (error != ERROR_SUCCESS) {
        CloseHandle(file);
        AfxMessageBox(AfxFileErrorText(u"open", path, error), kErrorBox);
        return FALSE;
    }
    DeleteContents();
    {
        CArchive archive(file, CArchive::load);
        Serialize(archive);
    }
    if (type == FILE_TYPE_PIPE) pipeUntilTheNextOpen = file;
    else CloseHandle(file);
    SetModifiedFlag(FALSE);
    return TRUE;
}

namespace {

// The file a save replaces: where a symbolic link leads, so that the link stays a link.
CString SaveTarget(const CString& path)
{
    // The name's own bytes, so that a name that is not UTF-8 resolves and comes back whole.
    std::string bytes;
    if (!path.ToNameBytes(bytes)) return path;
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::canonical(std::filesystem::path(bytes), error);
    return error ? path : CString::FromNameBytes(resolved.string());
}

// A new, empty file beside `target` that no one else uses; INVALID_HANDLE_VALUE with the reason
// in GetLastError when none can be made.
HANDLE CreateTemporaryBeside(const CString& target, CString& temporary)
{
    std::string bytes;
    if (!target.ToNameBytes(bytes)) {
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    const std::filesystem::path path(bytes);
    const std::string stem = (path.parent_path() / ("." + path.filename().string() + ".saving-")).string() +
                             std::to_string(getpid()) + "-";
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = CString::FromNameBytes(stem + std::to_string(++counter));
        HANDLE file = CreateFileW(temporary.GetString(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                  nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
    }
    return INVALID_HANDLE_VALUE;
}

}  // namespace

BOOL CDocument::OnSaveDocument(const CString& path)
{
    // A save never damages the file it replaces. The target is first opened for writing without
    // being truncated, which the share rules refuse while anyone holds it; the new content goes
    // to a temporary file beside it, and only once that is complete and on the disk does it take
    // the target's name. Any failure leaves the target as it was.
    const CString target = SaveTarget(path);
    HANDLE held = CreateFileW(target.GetString(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (held == INVALID_HANDLE_VALUE) {
        AfxMessageBox(AfxFileErrorText(u"save", path, GetLastError()), kErrorBox);
        return FALSE;
    }
    const bool created = GetLastError() != ERROR_ALREADY_EXISTS;
    DWORD error = GetFileType(held) == FILE_TYPE_DISK ? ERROR_SUCCESS : ERROR_BAD_FILE_TYPE;
    if (error == ERROR_SUCCESS) {
        CString temporary;
        HANDLE file = CreateTemporaryBeside(target, temporary);
        if (file == INVALID_HANDLE_VALUE) {
            error = GetLastError();
        } else {
            {
                CArchive archive(file, CArchive::store);
                Serialize(archive);
                if (!archive.Flush()) error = archive.GetError();
            }
            if (error == ERROR_SUCCESS && !FlushFileBuffers(file)) error = GetLastError();
            if (!CloseHandle(file) && error == ERROR_SUCCESS) error = GetLastError();
            if (error == ERROR_SUCCESS && !MoveFileExW(temporary.GetString(), target.GetString(),
                                                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
                error = GetLastError();
            if (error != ERROR_SUCCESS) DeleteFileW(temporary.GetString());
        }
    }
    CloseHandle(held);
    if (error != ERROR_SUCCESS) {
        // Only the empty file that this save made goes again; an existing one is untouched.
        if (created) DeleteFileW(target.GetString());
        AfxMessageBox(AfxFileErrorText(u"save", path, error == ERROR_SUCCESS ? ERROR_GEN_FAILURE : error), kErrorBox);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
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
