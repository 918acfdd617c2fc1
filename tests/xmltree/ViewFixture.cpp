/*
 * Gives the tree-view tests a live CXmlTreeView inside a host window and ways to read it back as
 * text. SetUp registers the DOM classes and the tree control before it creates the host and then
 * the view; TearDown destroys the host, which takes the view along. The load helpers end in
 * LoadXmlFile with a path, and Children and Find walk one level of siblings.
 */
#include "xmltree/ViewFixture.h"

#include "platform/framework/FrameWnd.h"
#include "platform/treectrl/CommCtrl.h"
#include "support/TreeDump.h"
#include "platform/xmldom/XmlDom.h"

namespace {

// The selected image is added only when it differs: images 1 and 2 give "1/2 label".
std::string ItemLine(const CTreeCtrl& tree, HTREEITEM item)
{
    int image = -1;
    int selectedImage = -1;
    tree.GetItemImage(item, image, selectedImage);
    std::string line = std::to_string(image);
    if (selectedImage != image) line += "/" + std::to_string(selectedImage);
    line += ' ';
    line += tree.GetItemData(item) == 0 ? std::string("<placeholder>") : tree.GetItemText(item).ToUtf8();
    return line;
}

}  // namespace

void ViewFixture::SetUp()
{
    RegisterXmlDomClasses();
    InitTreeViewControl();
    const RECT area{0, 0, 300, 300};
    ASSERT_TRUE(m_host.CreateEx(0, nullptr, u"host", WS_OVERLAPPED, area, nullptr, 0));
    m_view = new CXmlTreeView;
    ASSERT_TRUE(m_view->CreateEx(0, nullptr, u"", AFX_WS_DEFAULT_VIEW, area, &m_host, AFX_IDW_PANE_FIRST));
}

void ViewFixture::TearDown() { m_host.DestroyWindow(); }

BOOL ViewFixture::LoadText(std::string_view xml, std::string_view name) { return LoadPath(m_folder.Write(name, xml)); }

BOOL ViewFixture::LoadPath(const std::filesystem::path& path) { return m_view->LoadXmlFile(CString(WidePath(path))); }

std::string ViewFixture::Dump() const { return DumpTree(m_view->m_hWnd); }

std::string ViewFixture::Children(HTREEITEM item) const
{
    std::string out;
    const CTreeCtrl tree = Tree();
    for (HTREEITEM child = tree.GetChildItem(item); child; child = tree.GetNextSiblingItem(child))
        out += ItemLine(tree, child) + "\n";
    return out;
}

// Placeholders are passed over, so a search never returns an item whose data word is 0.
HTREEITEM ViewFixture::Find(HTREEITEM parent, std::u16string_view label) const
{
    const CTreeCtrl tree = Tree();
    for (HTREEITEM child = tree.GetChildItem(parent); child; child = tree.GetNextSiblingItem(child))
        if (tree.GetItemData(child) != 0 && tree.GetItemText(child).View() == label) return child;
    return nullptr;
}
