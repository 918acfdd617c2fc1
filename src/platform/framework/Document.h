// CDocument: what a document template opens, saves and shows in its views. The framework's own
// steps (new, open, save) are here; a program's document overrides the hooks around them.
#pragma once

#include <vector>

#include "platform/framework/Archive.h"
#include "platform/framework/CmdTarget.h"
#include "platform/framework/String.h"

class CDocTemplate;
class CView;

class CDocument : public CCmdTarget {
    DECLARE_DYNAMIC(CDocument)

public:
    ~CDocument() override;

    const CString& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(const CString& title);
    // The path of the file the document stands for; empty while it is untitled.
    const CString& GetPathName() const { return m_strPathName; }
    // Takes the path, titles the document after the file and adds it to the recent-file list.
    virtual void SetPathName(const CString& path, BOOL addToRecentFiles = TRUE);

    virtual BOOL IsModified() { return m_bModified; }
    virtual void SetModifiedFlag(BOOL modified = TRUE) { m_bModified = modified; }

    // The views attached to the document, in the order they were attached.
    const std::vector<CView*>& GetViews() const { return m_views; }
    void AddView(CView* view);
    void RemoveView(CView* view);

    // The new-document hook; the framework's step empties the document and its path.
    virtual BOOL OnNewDocument();
    // The open hook; the framework's step opens the file for reading (sharing reading only),
    // runs the serialization for loading and closes the file. A file that cannot be opened is
    // reported in a message box and gives FALSE.
    virtual BOOL OnOpenDocument(const CString& path);
    // Saves safely: the file (where a symbolic link leads) must open for writing without sharing,
    // so a file someone holds is refused; the serialization writes a temporary file beside it,
    // which replaces the file only once complete and on the disk; a device or pipe is refused.
    // Any failure leaves the file's bytes as they were, removes the temporary file, shows a
    // message box and gives FALSE.
    virtual BOOL OnSaveDocument(const CString& path);
    virtual void OnCloseDocument();
    virtual void DeleteContents() {}
    // TRUE when the document may be closed or replaced: unmodified, or saved, or the user agrees.
    virtual BOOL SaveModified();
    virtual void Serialize(CArchive& archive) {}

    // Saves under `path`, or asks for a name first when it is empty; `replace` makes that the
    // document's path.
    BOOL DoSave(const CString& path, BOOL replace = TRUE);
    BOOL DoFileSave();

    void OnFileSave();
    void OnFileSaveAs();

    CDocTemplate* m_pDocTemplate = nullptr;
    BOOL m_bAutoDelete = TRUE;

protected:
    CDocument() = default;

    // A document may give up its title and path itself (SetTitle, then emptying the path), for
    // instance when what it stood for is no longer shown.
    CString m_strTitle;
    CString m_strPathName;
    BOOL m_bModified = FALSE;

private:
    std::vector<CView*> m_views;

    DECLARE_MESSAGE_MAP()
};

// The framework's messages about files, phrased for people: what failed, on which file, and why.
CString AfxFileErrorText(const WCHAR* action, const CString& path, DWORD error);
// The part of `path` after its last '/': the whole path when it has none, empty when it ends in one.
CString AfxGetFileName(const CString& path);
