/*
 * Carries out the find, copy, expand and details commands on the tree view's selected item. Most
 * handlers follow one path: DocumentStore gets the store from the root item's node, SelectedStop
 * turns the selected item into a NodeStop, and a details, serializer or finder object works on the
 * two. Find goes the other way as well: Reveal turns a match back into a selected item, and
 * RememberMatch keeps the exact match for the next search. The user interface can be absent, so it
 * is checked before use.
 */
#include "nodetools/NodeCommands.h"

#include <deque>
#include <unordered_map>

#include "nodetools/NodeCommandIds.h"
#include "nodetools/NodeDetails.h"
#include "nodetools/NodeFinder.h"
#include "nodetools/NodeSerializer.h"
#include "platform/framework/CommandIds.h"
#include "platform/framework/UserInterface.h"
#include "platform/xmldom/DomPlace.h"

// ID_NODE_TOGGLE_DETAILS has no update handler, so none of the conditions below disables it.
BEGIN_MESSAGE_MAP(CNodeCommands, CCmdTarget)
ON_COMMAND(ID_NODE_FIND_NEXT, OnFindNext)
ON_COMMAND(ID_NODE_FIND_PREVIOUS, OnFindPrevious)
ON_COMMAND(ID_NODE_COPY_VALUE, OnCopyValue)
ON_COMMAND(ID_NODE_COPY_XML, OnCopyXml)
ON_COMMAND(ID_NODE_COPY_NAME, OnCopyName)
ON_COMMAND(ID_NODE_COPY_PATH, OnCopyPath)
ON_COMMAND(ID_NODE_EXPAND_ALL_BELOW, OnExpandAllBelow)
ON_COMMAND(ID_NODE_COLLAPSE, OnCollapse)
ON_COMMAND(ID_NODE_TOGGLE_DETAILS, OnToggleDetails)
ON_UPDATE_COMMAND_UI(ID_NODE_FIND_NEXT, OnUpdateNeedsDocument)
ON_UPDATE_COMMAND_UI(ID_NODE_FIND_PREVIOUS, OnUpdateNeedsDocument)
ON_UPDATE_COMMAND_UI(ID_NODE_COPY_VALUE, OnUpdateCopyValue)
ON_UPDATE_COMMAND_UI(ID_NODE_COPY_XML, OnUpdateNeedsSelection)
ON_UPDATE_COMMAND_UI(ID_NODE_COPY_NAME, OnUpdateCopyName)
ON_UPDATE_COMMAND_UI(ID_NODE_COPY_PATH, OnUpdateCopyPath)
ON_UPDATE_COMMAND_UI(ID_NODE_EXPAND_ALL_BELOW, OnUpdateExpandAllBelow)
ON_UPDATE_COMMAND_UI(ID_NODE_COLLAPSE, OnUpdateCollapse)
END_MESSAGE_MAP()

namespace {

// How many stops a search tries between two reports of its progress, and how many items Expand
// All Below expands.
constexpr std::size_t kStopsPerSlice = std::size_t{1} << 16;
// A request to stop is noticed only at a report, so up to 32 more expansions, or one slice of
// 65,536 stops in a search, can run before it takes effect.
constexpr std::uint64_t kExpansionsPerReport = 32;

// The item's data is used as a plain node pointer without taking a reference, so the item must
// stay in the tree during the call. An item without a node gives false.
bool PlaceOfItem(const CTreeCtrl& tree, HTREEITEM item, DomPlace& place)
{
    auto* node = reinterpret_cast<IXMLDOMNode*>(tree.GetItemData(item));
    return node && GetDomPlace(node, place);
}

// The child item of `parent` whose node is at `form` and `index`; null when none is.
HTREEITEM FindChildItem(const CTreeCtrl& tree, HTREEITEM parent, NodeForm form, std::uint32_t index)
{
    for (HTREEITEM child = tree.GetChildItem(parent); child; child = tree.GetNextSiblingItem(child)) {
        DomPlace place;
        // The form has to match along with the index: an attribute and its text item carry the
        // same index, and records are numbered separately from attributes.
        if (PlaceOfItem(tree, child, place) && place.form == form && place.index == index) return child;
    }
    return nullptr;
}

// The last match of each view's searches: the item the reveal selected for it, and the document
// it was found in, which must still be the one shown for the match to count.
struct RememberedMatch {
    // Only compared with the current store's address, never followed, because the document may be
    // gone by the next search.
    const CDomStore* store;
    HTREEITEM root;
    HTREEITEM item;
    NodeStop match;
};

std::unordered_map<HWND, RememberedMatch>& RememberedMatches()
{
    // The map is never destroyed, so it can still be used while other static objects are being
    // torn down at exit.
    static auto* matches = new std::unordered_map<HWND, RememberedMatch>;
    return *matches;
}

// Whether every index of `stop` lies in `store`: a remembered stop is used only then.
bool FitsStore(const CDomStore& store, const NodeStop& stop)
{
    // A later document can be given the same store address and yet be smaller, so the indexes are
    // checked against its counts before anything reads through them.
    for (const std::uint32_t record : stop.path)
        if (record >= store.NodeCount()) return false;
    return !stop.IsAttribute() || stop.attribute < store.AttributeCount();
}

}  // namespace

// Replaces the view's previous entry. The root item is kept too, so that SearchStart can tell when
// the tree has been filled anew.
void CNodeCommands::RememberMatch(const CDomStore& store, const NodeStop& match, HTREEITEM item)
{
    RememberedMatches()[m_view.m_hWnd] = RememberedMatch{&store, m_view.GetTreeCtrl().GetRootItem(), item, match};
}

// `keep` receives the root item's node, and callers hold it in scope for as long as they use the
// returned store. An empty tree, or a root whose node has no place, gives null.
const CDomStore* CNodeCommands::DocumentStore(const CTreeCtrl& tree, ComPtr<IXMLDOMNode>& keep)
{
    HTREEITEM root = tree.GetRootItem();
    auto* node = root ? reinterpret_cast<IXMLDOMNode*>(tree.GetItemData(root)) : nullptr;
    DomPlace place;
    if (!node || !GetDomPlace(node, place)) return nullptr;
    keep = ComPtr<IXMLDOMNode>(node);
    return place.store;
}

// Collects the places from the item up to the root, then reads them from the root down. Records 5
// and 9, attribute 3 and its text give the path {5, 9}, attribute 3 and the field AttributeValue,
// the text overriding the field that the attribute set. `stop` is assigned only on success, so a
// failure leaves the caller's value alone.
bool CNodeCommands::StopOfItem(const CTreeCtrl& tree, HTREEITEM item, NodeStop& stop)
{
    std::vector<DomPlace> places;
    for (HTREEITEM at = item; at; at = tree.GetParentItem(at)) {
        DomPlace place;
        if (!PlaceOfItem(tree, at, place)) return false;
        places.push_back(place);
    }
    if (places.empty()) return false;
    NodeStop found;
    for (auto place = places.rbegin(); place != places.rend(); ++place) {
        switch (place->form) {
        case NodeForm::Record: found.path.push_back(place->index); break;
        case NodeForm::Attribute:
            found.attribute = place->index;
            found.field = StopField::AttributeName;
            break;
        case NodeForm::AttributeText:
            found.attribute = place->index;
            found.field = StopField::AttributeValue;
            break;
        }
    }
    if (found.path.empty()) return false;
    stop = std::move(found);
    return true;
}

// Child items may not exist until their parent is expanded, so each level is expanded before it is
// searched. When a step has no item, the deepest ancestor reached is selected instead: for the
// path {1, 4, 9} with no item for 9, that is the item of 4, with shownByItem false.
HTREEITEM CNodeCommands::Reveal(const CTreeCtrl& tree, const CDomStore& store, const NodeStop& stop, bool& shownByItem)
{
    shownByItem = false;
    HTREEITEM item = tree.GetRootItem();
    if (!item) return nullptr;
    // The root item stands for the document element, so a stop that starts elsewhere, such as a
    // comment before that element, cannot be followed and selects the root.
    bool reached = !stop.IsEmpty() && stop.path.front() == store.DocumentElement();
    for (std::size_t depth = 1; reached && depth < stop.path.size(); ++depth) {
        tree.Expand(item, TVE_EXPAND);
        HTREEITEM child = FindChildItem(tree, item, NodeForm::Record, stop.path[depth]);
        if (!child) reached = false;
        else item = child;
    }
    // The document element's attributes have no items: the tree never shows them.
    if (reached && stop.IsAttribute() && stop.path.size() > 1) {
        tree.Expand(item, TVE_EXPAND);
        HTREEITEM attribute = FindChildItem(tree, item, NodeForm::Attribute, stop.attribute);
        // The value has an item of its own below the attribute's, under the same attribute index,
        // so one more level must be opened to reach it.
        if (attribute && stop.field == StopField::AttributeValue) {
            tree.Expand(attribute, TVE_EXPAND);
            attribute = FindChildItem(tree, attribute, NodeForm::AttributeText, stop.attribute);
        }
        if (attribute) item = attribute;
        else reached = false;
    } else if (stop.IsAttribute()) {
        reached = false;
    }
    tree.SelectItem(item);
    shownByItem = reached;
    return item;
}

void CNodeCommands::OfferCommands()
{
    IUserInterface* userInterface = AfxGetUserInterface();
    if (!userInterface) return;
    ViewCommandSet commands;
    commands.findNext = ID_NODE_FIND_NEXT;
    commands.findPrevious = ID_NODE_FIND_PREVIOUS;
    commands.toggleDetails = ID_NODE_TOGGLE_DETAILS;
    commands.contextMenu = {
        {ID_EDIT_COPY, u"&Copy\tCtrl+C"},
        {ID_NODE_COPY_VALUE, u"Copy &Value"},
        {ID_NODE_COPY_XML, u"Copy &XML"},
        {ID_NODE_COPY_NAME, u"Copy &Name"},
        {ID_NODE_COPY_PATH, u"Copy &Path"},
        {0, u""},
        {ID_NODE_EXPAND_ALL_BELOW, u"&Expand All Below"},
        {ID_NODE_COLLAPSE, u"C&ollapse"},
        {0, u""},
        {ID_NODE_TOGGLE_DETAILS, u"Show/Hide &Details\tF4"},
    };
    // The commands are tied to the window handle, so the view's window must exist by the time they
    // are offered.
    userInterface->SetViewCommands(m_view.m_hWnd, commands);
}

bool CNodeCommands::SelectedStop(NodeStop& stop) const
{
    const CTreeCtrl tree = m_view.GetTreeCtrl();
    HTREEITEM selected = tree.GetSelectedItem();
    return selected && StopOfItem(tree, selected, stop);
}

// Prefers the remembered match to the selected item, since the item may only stand for it. If an
// attribute of the document element was found, the root item is selected; starting from that item
// would find the same attribute again instead of moving past it.
bool CNodeCommands::SearchStart(NodeStop& stop) const
{
    const CTreeCtrl tree = m_view.GetTreeCtrl();
    HTREEITEM selected = tree.GetSelectedItem();
    if (!selected) return false;
    const auto remembered = RememberedMatches().find(m_view.m_hWnd);
    if (remembered != RememberedMatches().end() && remembered->second.item == selected) {
        ComPtr<IXMLDOMNode> keep;
        const CDomStore* store = DocumentStore(tree, keep);
        const RememberedMatch& match = remembered->second;
        // match.store was taken from a reference and is not null, so an equal `store` is not null
        // either, and FitsStore may be given it.
        if (store == match.store && tree.GetRootItem() == match.root && FitsStore(*store, match.match)) {
            stop = match.match;
            return true;
        }
    }
    return StopOfItem(tree, selected, stop);
}

void CNodeCommands::Find(bool forwards)
{
    IUserInterface* userInterface = AfxGetUserInterface();
    if (!userInterface) return;
    const HWND window = m_view.m_hWnd;
    FindRequest request;
    // Without a request there is nothing to search for yet, so the command opens the find bar and
    // ends.
    if (!userInterface->GetFindRequest(window, request)) {
        userInterface->OpenFindBar(window);
        return;
    }
    const CTreeCtrl tree = m_view.GetTreeCtrl();
    ComPtr<IXMLDOMNode> keep;
    const CDomStore* store = DocumentStore(tree, keep);
    if (!store) {
        userInterface->ShowFindStatus(window, kNotFound);
        return;
    }
    NodeStop start;
    // The result can be ignored: when nothing usable is selected, `start` remains an empty stop
    // and the finder is given that.
    SearchStart(start);
    CNodeFinder finder(*store, CTextMatcher(request.text.ToUtf8(), request.matchCase));
    if (forwards) finder.StartNext(start);
    else finder.StartPrevious(start);
    FindStatus status;
    // The search runs in slices so that progress can be shown and a stop obeyed between them. Each
    // way out of the loop then reports done equal to total, so the display is not left at a
    // partial count.
    while ((status = finder.Run(kStopsPerSlice)) == FindStatus::Running) {
        if (!userInterface->ShowWorkProgress(window, finder.Done(), finder.Total())) {
            userInterface->ShowWorkProgress(window, finder.Total(), finder.Total());
            userInterface->ShowFindStatus(window, kStopped);
            return;
        }
    }
    userInterface->ShowWorkProgress(window, finder.Total(), finder.Total());
    if (status == FindStatus::NotFound) {
        userInterface->ShowFindStatus(window, kNotFound);
        return;
    }
    bool shownByItem = false;
    CWaitCursor wait;
    HTREEITEM item = Reveal(tree, *store, finder.Match(), shownByItem);
    // Has to follow Reveal, because the entry counts for the next search only while the item that
    // Reveal selected is still the selected one.
    RememberMatch(*store, finder.Match(), item);
    std::u16string answer;
    if (finder.Wrapped()) answer = forwards ? kWrappedToTop : kWrappedToBottom;
    // The user is told where the match is, since the selected item is only an ancestor of it or
    // the root. Without a wrap the answer reads like "Found at /library/@lang, shown in the
    // details"; after one, the same words follow the wrap message and a semicolon.
    if (!shownByItem) {
        std::string path;
        if (!CNodeDetails(*store).PathOf(finder.Match(), path)) path.assign(1, '/');
        answer += answer.empty() ? u"Found at " : u"; found at ";
        answer += CString::FromUtf8(path).Str();
        answer += u", shown in the details";
    }
    userInterface->ShowFindStatus(window, CString(std::move(answer)));
    // A match without an item of its own can be seen only in the details, so the pane opens for it.
    if (!shownByItem && !userInterface->IsDetailsPaneShown(window)) userInterface->ShowDetailsPane(window, true);
    // The selection may not have moved (a match that the root item stands for, found again).
    OnSelectionChanged();
}

std::string CNodeCommands::DetailsText()
{
    ComPtr<IXMLDOMNode> keep;
    const CDomStore* store = DocumentStore(m_view.GetTreeCtrl(), keep);
    if (!store) return {};
    NodeStop stop;
    // With no usable selection the details are asked for with an empty stop; only a tree without a
    // document gives an empty text.
    if (!SelectedStop(stop)) stop = NodeStop{};
    CNodeDetails details(*store);
    return details.DetailsOf(stop);
}

// The text is built only while the pane is shown, so whatever opens the pane must also fill it, as
// OnToggleDetails does directly and Find does by calling this.
void CNodeCommands::OnSelectionChanged()
{
    IUserInterface* userInterface = AfxGetUserInterface();
    if (!userInterface || !userInterface->IsDetailsPaneShown(m_view.m_hWnd)) return;
    userInterface->ShowDetails(m_view.m_hWnd, CString::FromUtf8(DetailsText()));
}

void CNodeCommands::OnToggleDetails()
{
    IUserInterface* userInterface = AfxGetUserInterface();
    if (!userInterface) return;
    const bool shown = !userInterface->IsDetailsPaneShown(m_view.m_hWnd);
    userInterface->ShowDetailsPane(m_view.m_hWnd, shown);
    if (shown) userInterface->ShowDetails(m_view.m_hWnd, CString::FromUtf8(DetailsText()));
}

void CNodeCommands::Copy(const std::u16string& text)
{
    if (IUserInterface* userInterface = AfxGetUserInterface()) userInterface->SetClipboardText(CString(text));
}

// The order of the conditions matters: `store` must be known to exist and `stop` must be filled
// before ValueOf uses them. If any of them fails, the clipboard keeps what it had. OnCopyName and
// OnCopyPath work the same way.
void CNodeCommands::OnCopyValue()
{
    ComPtr<IXMLDOMNode> keep;
    const CDomStore* store = DocumentStore(m_view.GetTreeCtrl(), keep);
    NodeStop stop;
    std::string value;
    if (store && SelectedStop(stop) && CNodeDetails(*store).ValueOf(stop, value)) Copy(CString::FromUtf8(value).Str());
}

void CNodeCommands::OnCopyName()
{
    ComPtr<IXMLDOMNode> keep;
    const CDomStore* store = DocumentStore(m_view.GetTreeCtrl(), keep);
    NodeStop stop;
    std::string name;
    if (store && SelectedStop(stop) && CNodeDetails(*store).NameOf(stop, name)) Copy(CString::FromUtf8(name).Str());
}

void CNodeCommands::OnCopyPath()
{
    ComPtr<IXMLDOMNode> keep;
    const CDomStore* store = DocumentStore(m_view.GetTreeCtrl(), keep);
    NodeStop stop;
    std::string path;
    if (store && SelectedStop(stop) && CNodeDetails(*store).PathOf(stop, path)) Copy(CString::FromUtf8(path).Str());
}

void CNodeCommands::OnCopyXml()
{
    IUserInterface* userInterface = AfxGetUserInterface();
    ComPtr<IXMLDOMNode> keep;
    const CDomStore* store = DocumentStore(m_view.GetTreeCtrl(), keep);
    NodeStop stop;
    if (!userInterface || !store || !SelectedStop(stop)) return;
    CWaitCursor wait;
    const HWND window = m_view.m_hWnd;
    std::string xml;
    CNodeSerializer serializer(*store);
    // The serializer reports through this callback while it writes, and the callback passes back
    // whether the user interface wants the work to go on.
    const bool written = serializer.Write(stop, xml, [&](std::uint64_t done, std::uint64_t total) {
        return userInterface->ShowWorkProgress(window, done, total);
    });
    userInterface->ShowWorkProgress(window, store->NodeCount(), store->NodeCount());
    // An unfinished text is dropped, so the clipboard never receives part of a node's XML.
    if (written) Copy(CString::FromUtf8(xml).Str());
}

// Works through a queue: an item is expanded first, and only then are its children looked at,
// since expanding may be what creates them. A child with no child item of its own has nothing to
// expand and is not queued, so the loop ends when the leaves are reached. Stopping early leaves
// the items expanded so far open.
void CNodeCommands::OnExpandAllBelow()
{
    IUserInterface* userInterface = AfxGetUserInterface();
    const CTreeCtrl tree = m_view.GetTreeCtrl();
    HTREEITEM top = tree.GetSelectedItem();
    if (!top) return;
    CWaitCursor wait;
    // Level by level, each item through the control's own expansion, which the view fills.
    std::deque<HTREEITEM> pending{top};
    std::uint64_t expanded = 0;
    while (!pending.empty()) {
        HTREEITEM item = pending.front();
        pending.pop_front();
        tree.Expand(item, TVE_EXPAND);
        for (HTREEITEM child = tree.GetChildItem(item); child; child = tree.GetNextSiblingItem(child))
            if (tree.GetChildItem(child)) pending.push_back(child);
        // The total is passed as 0 because the number of items is unknown until they have been
        // filled. Without a user interface the loop simply runs to its end.
        if (++expanded % kExpansionsPerReport == 0 && userInterface &&
            !userInterface->ShowWorkProgress(m_view.m_hWnd, expanded, 0))
            break;
    }
    if (userInterface) userInterface->ShowWorkProgress(m_view.m_hWnd, expanded, expanded);
}

void CNodeCommands::OnCollapse()
{
    const CTreeCtrl tree = m_view.GetTreeCtrl();
    // TVE_COLLAPSE alone hides the child items without deleting them, so opening the item again
    // shows the same ones.
    if (HTREEITEM item = tree.GetSelectedItem()) tree.Expand(item, TVE_COLLAPSE);
}

// Looks only for a root item, which is less than Find needs; Find checks for the store itself and
// answers kNotFound when there is none.
void CNodeCommands::OnUpdateNeedsDocument(CCmdUI* state)
{
    state->Enable(m_view.GetTreeCtrl().GetRootItem() != nullptr);
}

void CNodeCommands::OnUpdateNeedsSelection(CCmdUI* state)
{
    NodeStop stop;
    state->Enable(SelectedStop(stop));
}

// Makes the same checks as OnCopyValue, but asks HasValue, which needs no string to receive the
// text. The name and path handlers below mirror their commands likewise.
void CNodeCommands::OnUpdateCopyValue(CCmdUI* state)
{
    ComPtr<IXMLDOMNode> keep;
    const CDomStore* store = DocumentStore(m_view.GetTreeCtrl(), keep);
    NodeStop stop;
    state->Enable(store && SelectedStop(stop) && CNodeDetails(*store).HasValue(stop));
}

void CNodeCommands::OnUpdateCopyName(CCmdUI* state)
{
    ComPtr<IXMLDOMNode> keep;
    const CDomStore* store = DocumentStore(m_view.GetTreeCtrl(), keep);
    NodeStop stop;
    state->Enable(store && SelectedStop(stop) && CNodeDetails(*store).HasName(stop));
}

void CNodeCommands::OnUpdateCopyPath(CCmdUI* state)
{
    ComPtr<IXMLDOMNode> keep;
    const CDomStore* store = DocumentStore(m_view.GetTreeCtrl(), keep);
    NodeStop stop;
    state->Enable(store && SelectedStop(stop) && CNodeDetails(*store).HasPath(stop));
}

// An item that has not been filled yet still counts when it has a placeholder child, so the
// command is offered before the first expansion.
void CNodeCommands::OnUpdateExpandAllBelow(CCmdUI* state)
{
    const CTreeCtrl tree = m_view.GetTreeCtrl();
    HTREEITEM item = tree.GetSelectedItem();
    state->Enable(item && tree.GetChildItem(item));
}

void CNodeCommands::OnUpdateCollapse(CCmdUI* state)
{
    const CTreeCtrl tree = m_view.GetTreeCtrl();
    HTREEITEM item = tree.GetSelectedItem();
    // The mask limits the answer to the expanded bit, so any nonzero result means the item is
    // open.
    state->Enable(item && tree.GetItemState(item, TVIS_EXPANDED) != 0);
}
