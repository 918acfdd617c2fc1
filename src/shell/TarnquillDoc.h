// CTarnquillDoc: the document. It holds no data: opening a file has the view load it, and saving
// writes a copy of the file that the view shows.
#pragma once

#include "platform/framework/Document.h"

class CTarnquillView;

class CTarnquillDoc : public CDocument {
    DECLARE_DYNCREATE(CTarnquillDoc)

public:
    CTarnquillDoc() = default;
    ~CTarnquillDoc() override = default;

    // Reads nothing; storing writes the bytes of the document shown, as its load read them (the
    // archive fails, with the reason, when the view cannot give them).
    void Serialize(CArchive& archive) override;
    // The framework's new-document step, then the view shows no document.
    BOOL OnNewDocument() override;
    // The framework's open step, then the view loads the file; TRUE when the load succeeded.
    // After a failed load the tree is empty and the document untitled, so that nothing names or
    // saves the file shown before.
    BOOL OnOpenDocument(const CString& path) override;
    // Saving never opens a file that a load of this run holds for writing. The file of the
    // document shown already holds it: nothing is written and TRUE comes back (so does a Save of
    // the unchanged document under its own name). A file held by an earlier load is refused with
    // a message saying so. Any other file gets a copy through the framework's safe save. FALSE
    // without a message when no document is shown.
    BOOL OnSaveDocument(const CString& path) override;

    // The view that shows documents: the main frame's active view when it is a CTarnquillView,
    // or, while the main window is not there yet (a file named on the command line), the first
    // CTarnquillView attached to this document. Null when there is none.
    CTarnquillView* FindTreeView();

protected:
    // Save and Save As are enabled only while a document is shown.
    void OnUpdateFileSave(CCmdUI* state);

    DECLARE_MESSAGE_MAP()
};
