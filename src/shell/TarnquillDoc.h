// CTarnquillDoc: the document. It holds no data: opening a file has the view load it.
#pragma once

#include "platform/framework/Document.h"

class CTarnquillView;

class CTarnquillDoc : public CDocument {
    DECLARE_DYNCREATE(CTarnquillDoc)

public:
    CTarnquillDoc() = default;
    ~CTarnquillDoc() override = default;

    // Reads nothing and writes nothing.
    void Serialize(CArchive& archive) override;
    // The framework's new-document step, and nothing more: the view keeps what it shows.
    BOOL OnNewDocument() override;
    // The framework's open step, then the view loads the file; TRUE when the load succeeded.
    BOOL OnOpenDocument(const CString& path) override;

    // The view that shows documents: the main frame's active view when it is a CTarnquillView,
    // or, while the main window is not there yet (a file named on the command line), the first
    // CTarnquillView attached to this document. Null when there is none.
    CTarnquillView* FindTreeView();

    DECLARE_MESSAGE_MAP()
};
