#include "platform/framework/DocTemplate.h"

#include "platform/files/ReadProgress.h"
#include "platform/framework/Document.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/Resources.h"
#include "platform/framework/UserInterface.h"
#include "platform/framework/View.h"
#include "platform/framework/WinApp.h"

IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)

CDocTemplate::CDocTemplate(UINT resourceId, CRuntimeClass* documentClass, CRuntimeClass* frameClass,
                           CRuntimeClass* viewClass)
    : m_nIDResource(resourceId), m_pDocClass(documentClass), m_pFrameClass(frameClass), m_pViewClass(viewClass),
      m_strDocStrings(AfxLoadString(resourceId))
{
}

BOOL CDocTemplate::GetDocString(CString& text, DocStringIndex index) const
{
    const std::u16string& all = m_strDocStrings.Str();
    std::size_t start = 0;
    for (int field = 0; field < index; ++field) {
        const std::size_t next = all.find(u'\n', start);
        if (next == std::u16string::npos) {
            text.Empty();
            return FALSE;
        }
        start = next + 1;
    }
    const std::size_t end = all.find(u'\n', start);
    text = CString(all.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start));
    return TRUE;
}

void CDocTemplate::AddDocument(CDocument* document) { document->m_pDocTemplate = this; }

void CDocTemplate::RemoveDocument(CDocument* document)
{
    if (document->m_pDocTemplate == this) document->m_pDocTemplate = nullptr;
}

CDocument* CDocTemplate::CreateNewDocument()
{
    auto* document = DYNAMIC_DOWNCAST(CDocument, m_pDocClass ? m_pDocClass->CreateObject() : nullptr);
    if (document) AddDocument(document);
    return document;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* document, CFrameWnd* other)
{
    auto* frame = DYNAMIC_DOWNCAST(CFrameWnd, m_pFrameClass ? m_pFrameClass->CreateObject() : nullptr);
    if (!frame) return nullptr;
    CCreateContext context;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pCurrentDoc = document;
    context.m_pNewDocTemplate = this;
    context.m_pCurrentFrame = other;
    // A frame that fails to load has deleted itself with its window.
    if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context)) return nullptr;
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* frame, CDocument* document, BOOL makeVisible)
{
    frame->InitialUpdateFrame(document, makeVisible);
}

CSingleDocTemplate::CSingleDocTemplate(UINT resourceId, CRuntimeClass* documentClass, CRuntimeClass* frameClass,
                                       CRuntimeClass* viewClass)
    : CDocTemplate(resourceId, documentClass, frameClass, viewClass)
{
}

CSingleDocTemplate::~CSingleDocTemplate()
{
    if (m_pOnlyDoc) {
        m_pOnlyDoc->m_pDocTemplate = nullptr;
        delete m_pOnlyDoc;
    }
}

void CSingleDocTemplate::AddDocument(CDocument* document)
{
    CDocTemplate::AddDocument(document);
    m_pOnlyDoc = document;
}

void CSingleDocTemplate::RemoveDocument(CDocument* document)
{
    CDocTemplate::RemoveDocument(document);
    if (m_pOnlyDoc == document) m_pOnlyDoc = nullptr;
}

void CSingleDocTemplate::SetDefaultTitle(CDocument* document) { document->SetTitle(CString(u"Untitled")); }

CDocument* CSingleDocTemplate::OpenDocumentFile(const WCHAR* path, BOOL makeVisible)
{
    CDocument* document = m_pOnlyDoc;
    CFrameWnd* frame = nullptr;
    bool created = false;
    if (document) {
        if (!document->SaveModified()) return nullptr;
        if (!document->GetViews().empty())
            frame = DYNAMIC_DOWNCAST(CFrameWnd, document->GetViews().front()->GetParent());
    } else {
        document = CreateNewDocument();
        if (!document) return nullptr;
        created = true;
        frame = CreateNewFrame(document, nullptr);
        if (!frame) {
            delete document;
            return nullptr;
        }
    }

    auto abandon = [&]() -> CDocument* {
        // A document and frame made for this request go again; a reused one stays as it was. The
        // user interface hears that the frame went, for it may have shown it already.
        if (created) {
            const HWND shown = frame->m_hWnd;
            frame->DestroyWindow();
            AfxNotifyFrameChanged(shown);
            if (m_pOnlyDoc == document) delete document;
        }
        return nullptr;
    };

    bool cancelled = false;
    if (path) {
        // The frame that this open makes shows at once, so that the load shows its progress in it.
        if (created && makeVisible) {
            frame->ShowWindow(SW_SHOW);
            AfxNotifyFrameChanged(frame->m_hWnd);
        }
        CWaitCursor wait;
        const BOOL opened = document->OnOpenDocument(CString(path));
        // The user interface cancels a load by making its reads fail: whether the load failed or
        // not, the user asked for no file.
        cancelled = AreReadsCancelled();
        if (!opened && !cancelled) return abandon();
        if (!cancelled) document->SetPathName(CString(path));
    }
    if (!path || cancelled) {
        // A cancelled open ends as New does: the document empty and untitled, the file not in the
        // recent-file list.
        SetDefaultTitle(document);
        if (!document->OnNewDocument()) return abandon();
    }

    CWinApp* app = AfxGetApp();
    if (created && app && !app->m_pMainWnd) app->m_pMainWnd = frame;
    if (frame) InitialUpdateFrame(frame, document, makeVisible);
    if (app && created) app->UpdateRecentFileMenu();
    return document;
}
