// CNodeCommands: the find bar's search, the details pane, the copies and the expansion commands
// of a tree view that shows a document (CXmlTreeView's items: each holds its node). It is a
// command target of the program's own commands (NodeCommandIds.h), which the view routes to
// it; it asks the backend for the find request and gives it the answers, the details and the
// clipboard's text (IUserInterface).
//
// A match is revealed as a user would reach it: each ancestor's item is expanded with TVM_EXPAND,
// so that the view's own expansion handler fills each level, and then the match's item is
// selected (an attribute value: the attribute's item expanded and its text item selected). No
// item is made any other way. A match that no item shows (an attribute of the document element,
// a node outside it) selects the root item, says where it is in the find bar and opens the
// details pane, where it is shown.
//
// The object holds nothing but its view, so that a view can make one for each command; what a
// search must remember (its last match, so that the next one goes on from there even where the
// match had no item of its own) is kept for the view's window.
#pragma once

#include <string>

#include "nodetools/NodeStop.h"
#include "platform/com/ComPtr.h"
#include "platform/framework/CmdTarget.h"
#include "platform/framework/TreeView.h"
#include "platform/xmldom/XmlDom.h"

class CNodeCommands : public CCmdTarget {
public:
    // `view` must outlive the object; its items are CXmlTreeView's.
    explicit CNodeCommands(CTreeView& view) : m_view(view) {}

    // Tells the backend which commands the view's find bar, keys and context menu send.
    void OfferCommands();
    // The selection moved: the details pane, when shown, shows the new one.
    void OnSelectionChanged();

    // The document shown, and a reference keeping it: null when the view shows none or its
    // nodes are not the DOM component's.
    static const CDomStore* DocumentStore(const CTreeCtrl& tree, ComPtr<IXMLDOMNode>& keep);
    // The place of an item's node: false for no item, a placeholder, or a foreign node.
    static bool StopOfItem(const CTreeCtrl& tree, HTREEITEM item, NodeStop& stop);
    // Reveals `stop` as above; the item selected, or null when the tree shows no document.
    // `shownByItem` says whether the item is the stop's own.
    static HTREEITEM Reveal(const CTreeCtrl& tree, const CDomStore& store, const NodeStop& stop, bool& shownByItem);

    // What the find bar says.
    static constexpr const char16_t* kNotFound = u"Not found";
    static constexpr const char16_t* kWrappedToTop = u"Reached the end; continued from the top";
    static constexpr const char16_t* kWrappedToBottom = u"Reached the top; continued from the bottom";
    static constexpr const char16_t* kStopped = u"Search stopped";

protected:
    void OnFindNext() { Find(true); }
    void OnFindPrevious() { Find(false); }
    void OnCopyValue();
    void OnCopyXml();
    void OnCopyName();
    void OnCopyPath();
    void OnExpandAllBelow();
    void OnCollapse();
    void OnToggleDetails();
    void OnUpdateNeedsDocument(CCmdUI* state);
    void OnUpdateCopyValue(CCmdUI* state);
    void OnUpdateCopyName(CCmdUI* state);
    void OnUpdateCopyPath(CCmdUI* state);
    void OnUpdateNeedsSelection(CCmdUI* state);
    void OnUpdateExpandAllBelow(CCmdUI* state);
    void OnUpdateCollapse(CCmdUI* state);

    DECLARE_MESSAGE_MAP()

private:
    void Find(bool forwards);
    // The selected item's stop; false without one.
    bool SelectedStop(NodeStop& stop) const;
    // Where a search goes on from: the last match while its item is still the one selected (the
    // root item stands for matches that have no item), else the selected item's stop.
    bool SearchStart(NodeStop& stop) const;
    std::string DetailsText();
    void Copy(const std::u16string& text);

    // Remembers `match`, revealed at `item`, for the view's next search.
    void RememberMatch(const CDomStore& store, const NodeStop& match, HTREEITEM item);

    CTreeView& m_view;
};
