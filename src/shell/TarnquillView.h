// CTarnquillView: the application's view, the XML tree view under the application's own name.
#pragma once

#include "xmltree/XmlTreeView.h"

class CTarnquillView : public CXmlTreeView {
    DECLARE_DYNCREATE(CTarnquillView)

public:
    CTarnquillView() = default;
    ~CTarnquillView() override = default;

    BOOL PreCreateWindow(CREATESTRUCTW& create) override;
    void OnInitialUpdate() override;
    void OnDraw(CDC* dc) override;

    DECLARE_MESSAGE_MAP()
};
