/*
 * Ties the framework's document steps to the tree view that holds the loaded XML. Opening hands
 * the path to the view's loader. Saving to a new path first asks the view whether a load holds
 * that file; if none does, the base class save runs and its storing archive comes back to
 * Serialize, which has the view write the bytes. Each step looks the view up afresh and handles
 * finding none.
 */
#include "shell/TarnquillDoc.h"

#include "platform/files/Files.h"
#include "platform/framework/CommandIds.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/WinApp.h"
#include "shell/TarnquillView.h"

IMPLEMENT_DYNCREATE(CTarnquillDoc, CDocument)

BEGIN_MESSAGE_MAP(CTarnquillDoc, CDocument)
ON_UPDATE_COMMAND_UI(ID_FILE_SAVE, OnUpdateFileSave)
ON_UPDATE_COMMAND_UI(ID_FILE_SAVE_AS, OnUpdateFileSave)
END_MESSAGE_MAP()

void CTarnquillDoc::Serialize(CArchive& archive)
{
    // The view loads by path in OnOpenDocument, so an archive opened for reading is left unread.
    if (!archive.IsStoring()) return;
    CTarnquillView* view = FindTreeView();
    if (!view) archive.SetError(ERROR_INVALID_HANDLE);
    else view->WriteDocument(archive);
}

BOOL CTarnquillDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument()) return FALSE;
    if (CTarnquillView* view = FindTreeView()) view->ShowNoDocument();
    return TRUE;
}

BOOL CTarnquillDoc::OnOpenDocument(const CString& path)
{
    if (!CDocument::OnOpenDocument(path)) return FALSE;
    CTarnquillView* view = FindTreeView();
    if (!view) return FALSE;
    if (view->LoadXmlFile(path)) return TRUE;
    // The load emptied the tree: the title and Save no longer name the file shown before.
    m_strPathName.Empty();
    if (m_pDocTemplate) m_pDocTemplate->SetDefaultTitle(this);
    else SetTitle(CString(u"Untitled"));
    return FALSE;
}

BOOL CTarnquillDoc::OnSaveDocument(const CString& path)
{
    CTarnquillView* view = FindTreeView();
    // Tested before the path shortcut below, so that an empty view never counts as saved.
    if (!view || !view->HasDocument()) return FALSE;
    // The program never changes a document, so the file it was opened or last saved as holds it.
    if (!IsModified() && path == GetPathName()) return TRUE;
    // After a.xml and then b.xml are loaded, a link to b.xml gives ShownDocument, while a.xml
    // gives OtherLoad and is refused.
    switch (view->FindHeldFile(path)) {
    case FileHold::ShownDocument: return TRUE;
    case FileHold::OtherLoad: {
        CString reason;
        reason.Format(
            u"\u201C%s\u201D is open in Tarnquill, which keeps every file it has shown unchanged until it "
            u"ends. Save the document under another name.",
            AfxGetFileName(path).GetString());
        CString text;
        text.Format(u"Could not save \u201C%s\u201D.\n\n%s", path.GetString(), reason.GetString());
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    case FileHold::NotHeld: break;
    }
    return CDocument::OnSaveDocument(path);
}

void CTarnquillDoc::OnUpdateFileSave(CCmdUI* state)
{
    CTarnquillView* view = FindTreeView();
    state->Enable(view && view->HasDocument());
}

CTarnquillView* CTarnquillDoc::FindTreeView()
{
    // Once a main window exists, its active view alone decides: a view of another class gives
    // null, with no search of the attached views.
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd) {
        auto* frame = DYNAMIC_DOWNCAST(CFrameWnd, app->m_pMainWnd);
        CView* active = frame ? frame->GetActiveView() : nullptr;
        return active ? DYNAMIC_DOWNCAST(CTarnquillView, active) : nullptr;
    }
    for (CView* view : GetViews())
        if (auto* treeView = DYNAMIC_DOWNCAST(CTarnquillView, view)) return treeView;
    return nullptr;
}
