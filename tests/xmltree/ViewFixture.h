// A tree view in a window of its own, with the headless user interface answering its message
// boxes, and a whole-tree dump to compare against.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/gui/headless/HeadlessUserInterface.h"
#include "support/TempDir.h"
#include "xmltree/XmlTreeView.h"

class ViewFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes `xml` to a file and loads it into the view.
    BOOL LoadText(std::string_view xml, std::string_view name = "input.xml");
    BOOL LoadPath(const std::filesystem::path& path);

    // The items as lines: two spaces per level, the image, a space, the label; a placeholder
    // item (data word 0) shows as `<placeholder>`. Lines end with '\n'.
    std::string Dump() const;
    // The dump of one item's children, one level only, without indentation.
    std::string Children(HTREEITEM item) const;
    // The first child of `item` with this label, or null.
    HTREEITEM Find(HTREEITEM parent, std::u16string_view label) const;

    CTreeCtrl Tree() const { return m_view->GetTreeCtrl(); }
    HTREEITEM Root() const { return Tree().GetRootItem(); }

    CHeadlessUserInterface m_userInterface;
    TempDir m_folder;
    CWnd m_host;
    CXmlTreeView* m_view = nullptr;  // owns itself; goes with its window
};
