// The program's view in a window of its own, with the headless user interface, loaded from
// inline XML: the document's store for the searches, paths, details and copies, and the
// commands as the window sends them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "nodetools/NodeStop.h"
#include "platform/com/ComPtr.h"
#include "platform/framework/Wnd.h"
#include "platform/gui/headless/HeadlessUserInterface.h"
#include "platform/xmldom/XmlDom.h"
#include "shell/TarnquillView.h"
#include "support/TempDir.h"

class NodeToolsFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Loads `xml` into the view; the store then answers Store(). A failed load fails the test.
    void Load(std::string_view xml);
    const CDomStore& Store() const { return *m_store; }

    // Every stop of the document in document order, walked here without the finder.
    std::vector<NodeStop> AllStops() const;
    // The stop whose location path is `path` (the attribute's name or value for "/@" paths,
    // as `field` says); the test fails when there is none.
    NodeStop StopAt(std::string_view path, StopField field = StopField::Node) const;
    std::string PathOf(const NodeStop& stop) const;

    // The commands as the backend sends them, and their update state.
    void Command(UINT id) { m_view->SendMessage(WM_COMMAND, id, 0); }
    bool IsEnabled(UINT id);
    CTreeCtrl Tree() const { return m_view->GetTreeCtrl(); }
    std::string Dump() const;
    // The selected item's label, or "<none>".
    std::string SelectedLabel() const;
    // The labels from the root down to the selected item, joined by " > ".
    std::string SelectedChain() const;

    CHeadlessUserInterface m_ui;
    TempDir m_folder;
    CWnd m_host;
    CTarnquillView* m_view = nullptr;  // owns itself; goes with its window
    ComPtr<IXMLDOMNode> m_keep;
    const CDomStore* m_store = nullptr;
};
