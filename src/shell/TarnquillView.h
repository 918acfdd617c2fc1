// CTarnquillView: the application's view, the XML tree view under the application's own name.
// The program's find, details and copy commands go to the node commands (CNodeCommands), made for each of them.
#pragma once

#include "nodetools/NodeCommands.h"
#include "xmltree/XmlTreeView.h"

class CTarnquillView : public CXmlTreeView {
    DECLARE_DYNCREATE(CTarnquillView)

public:
    CTarnquillView() = default;
    ~CTarnquillView() override = default;

    BOOL PreCreateWindow(CREATESTRUCTW& create) override;
    void OnInitialUpdate() override;
    void OnDraw(CDC* dc) override;
    // The node commands first, then the view's own and the rest of the chain.
    BOOL OnCmdMsg(UINT id, int code, void* extra) override;

protected:
    void OnSelectionChanged(NMHDR* notification, LRESULT* result);

    DECLARE_MESSAGE_MAP()
};
