/*
 * Builds the view inside a host window, loads XML into it through a temporary file and reads back
 * the store, the stops and the tree's selection. SetUp has to run before Load, and Load before
 * whatever uses the store. Each Load replaces m_store, so stops and references taken from the
 * document before must not be used after it.
 */
#include "NodeToolsFixture.h"

#include "nodetools/LocationPath.h"
#include "nodetools/NodeCommands.h"
#include "platform/framework/FrameWnd.h"
#include "support/TreeDump.h"

void NodeToolsFixture::SetUp()
{
    RegisterXmlDomClasses();
    InitTreeViewControl();
    const RECT area{0, 0, 300, 300};
    ASSERT_TRUE(m_host.CreateEx(0, nullptr, u"host", WS_OVERLAPPED, area, nullptr, 0));
    m_view = static_cast<CTarnquillView*>(RUNTIME_CLASS(CTarnquillView)->CreateObject());
    ASSERT_TRUE(m_view->CreateEx(0, nullptr, u"", AFX_WS_DEFAULT_VIEW, area, &m_host, AFX_IDW_PANE_FIRST));
    // Called by hand, as the view is created directly here and the fixture does this step itself.
    m_view->OnInitialUpdate();
}

void NodeToolsFixture::TearDown()
{
    m_keep.Reset();
    // The view is a child of the host and goes with it, so m_view must not be used after this.
    m_host.DestroyWindow();
}

void NodeToolsFixture::Load(std::string_view xml)
{
    m_keep.Reset();
    ASSERT_TRUE(m_view->LoadXmlFile(CString(WidePath(m_folder.Write("input.xml", xml)))));
    m_store = CNodeCommands::DocumentStore(Tree(), m_keep);
    ASSERT_NE(m_store, nullptr);
}

std::vector<NodeStop> NodeToolsFixture::AllStops() const
{
    std::vector<NodeStop> stops;
    const CDomStore& store = *m_store;
    // Each entry: the path of a node still to visit; its siblings are pushed after its subtree.
    NodeStop stop;
    // The walk starts at the children of record 0, so the document itself gets no stop.
    std::uint32_t current = store.FirstChild(0);
    std::vector<std::uint32_t> path;
    while (true) {
        if (current == kNoIndex) {
            if (path.empty()) break;
            // At the end of a list of siblings the walk climbs by the path and not by a parent's
            // link, which is how it returns from an entity's content to the reference it entered
            // by.
            current = store.Node(path.back()).NextSibling();
            path.pop_back();
            continue;
        }
        path.push_back(current);
        stops.push_back(NodeStop{path, kNoIndex, StopField::Node});
        const AttributeRange attributes = AttributesOf(store, current);
        for (std::uint32_t attribute = attributes.first; attribute < attributes.end; ++attribute) {
            stops.push_back(NodeStop{path, attribute, StopField::AttributeName});
            stops.push_back(NodeStop{path, attribute, StopField::AttributeValue});
        }
        const NodeRecord& record = store.Node(current);
        std::uint32_t child = store.FirstChild(current);
        // A reference has its children in the entity's content. One without a declaration or
        // content is treated as a leaf.
        if (record.Kind() == NodeKind::EntityReference)
            child = record.second == kNoIndex || store.EntityContent(record.second) == kNoIndex
                        ? kNoIndex
                        : store.FirstChild(store.EntityContent(record.second));
        if (child != kNoIndex) {
            current = child;
            continue;
        }
        current = record.NextSibling();
        path.pop_back();
    }
    return stops;
}

std::string NodeToolsFixture::PathOf(const NodeStop& stop) const { return CLocationPath(*m_store).PathOf(stop); }

NodeStop NodeToolsFixture::StopAt(std::string_view path, StopField field) const
{
    // The field is compared first, which tells apart the two stops of an attribute and saves
    // building paths for the others.
    for (const NodeStop& stop : AllStops())
        if (stop.field == field && PathOf(stop) == path) return stop;
    ADD_FAILURE() << "no stop at " << path;
    return {};
}

bool NodeToolsFixture::IsEnabled(UINT id)
{
    CCmdUI state(id);
    // False as well when nothing handles the command.
    return m_view->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &state) && state.m_bEnabled;
}

std::string NodeToolsFixture::Dump() const { return DumpTree(m_view->m_hWnd); }

std::string NodeToolsFixture::SelectedLabel() const
{
    HTREEITEM selected = Tree().GetSelectedItem();
    return selected ? Tree().GetItemText(selected).ToUtf8() : "<none>";
}

std::string NodeToolsFixture::SelectedChain() const
{
    std::string chain;
    // Climbs from the selection and puts each label in front: "c", then "b > c", then "a > b > c".
    for (HTREEITEM item = Tree().GetSelectedItem(); item; item = Tree().GetParentItem(item))
        chain = Tree().GetItemText(item).ToUtf8() + (chain.empty() ? "" : " > " + chain);
    return chain.empty() ? "<none>" : chain;
}
