// Document templates: what ties a document class to its frame and view classes and to the
// resources of one id (the description string, menu, accelerators and icon).
#pragma once

#include "platform/framework/CmdTarget.h"
#include "platform/framework/String.h"

class CDocument;
class CFrameWnd;

class CDocTemplate : public CCmdTarget {
    DECLARE_DYNAMIC(CDocTemplate)

public:
    // The fields of the description string, separated by '\n'.
    enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };

    // FALSE, with `text` empty, when the string has no such field.
    BOOL GetDocString(CString& text, DocStringIndex index) const;

    // Opens the file at `path`, or makes a new untitled document when `path` is null. Returns
    // the document, or null when it failed (failures are reported where they happen).
    virtual CDocument* OpenDocumentFile(const WCHAR* path, BOOL makeVisible = TRUE) = 0;
    virtual void AddDocument(CDocument* document);
    virtual void RemoveDocument(CDocument* document);
    virtual void SetDefaultTitle(CDocument* document) = 0;

    // A new document of the template's class, attached to the template; null when it cannot be made.
    CDocument* CreateNewDocument();
    // A new frame with its view for `document`, built from the template's resources; null when
    // its creation fails.
    CFrameWnd* CreateNewFrame(CDocument* document, CFrameWnd* other);
    void InitialUpdateFrame(CFrameWnd* frame, CDocument* document, BOOL makeVisible = TRUE);

    UINT m_nIDResource;
    CRuntimeClass* m_pDocClass;
    CRuntimeClass* m_pFrameClass;
    CRuntimeClass* m_pViewClass;
    CString m_strDocStrings;

protected:
    CDocTemplate(UINT resourceId, CRuntimeClass* documentClass, CRuntimeClass* frameClass, CRuntimeClass* viewClass);
};

// One document at a time, reused for every New and Open, in one frame.
class CSingleDocTemplate : public CDocTemplate {
    DECLARE_DYNAMIC(CSingleDocTemplate)

public:
    CSingleDocTemplate(UINT resourceId, CRuntimeClass* documentClass, CRuntimeClass* frameClass,
                       CRuntimeClass* viewClass);
    ~CSingleDocTemplate() override;

    CDocument* OpenDocumentFile(const WCHAR* path, BOOL makeVisible = TRUE) override;
    void AddDocument(CDocument* document) override;
    void RemoveDocument(CDocument* document) override;
    void SetDefaultTitle(CDocument* document) override;

private:
    CDocument* m_pOnlyDoc = nullptr;
};
