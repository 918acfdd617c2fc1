/*
 * Turns the expanded part of a tree into a flat list of nodes that refer to their parents by
 * index, and later replays that list on a control that may hold other items. Capture walks the
 * tree with its own stack and appends a parent before its children, and siblings in row order.
 * Restore and Describe both rely on that order: Restore matches labels in one pass per level, and
 * Describe builds a place from its parent's. The selection is kept apart, as a chain of steps
 * matched after the expansions.
 */
#include "platform/gui/qt/QtTreeState.h"

#include <QString>

#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/treectrl/TreeControl.h"

namespace {

bool IsExpanded(const CSysTreeView& control, HTREEITEM item) { return (control.StateOf(item) & TVIS_EXPANDED) != 0; }

// The child of `parent` with `label` that has `occurrence` earlier siblings of that label; null
// when there is none.
HTREEITEM FindChild(const CSysTreeView& control, HTREEITEM parent, std::u16string_view label, int occurrence)
{
    const int count = control.ChildCount(parent);
    for (int row = 0, seen = 0; row < count; ++row) {
        HTREEITEM child = control.ChildAt(parent, row);
        if (control.LabelOf(child) != label) continue;
        // The count before this match is compared: for occurrence 2 the first two matches raise
        // seen to 2, and the third is returned.
        if (seen++ == occurrence) return child;
    }
    return nullptr;
}

}  // namespace

CQtTreeState CQtTreeState::Capture(HWND tree)
{
    CQtTreeState state;
    const CSysTreeView* control = TreeControlFromWindow(tree);
    if (!control) return state;

    // An item whose children are still to be read, with its index in m_nodes; null and -1 stand
    // for the top level.
    std::vector<std::pair<HTREEITEM, int>> pending{{nullptr, -1}};
    while (!pending.empty()) {
        const auto [parent, node] = pending.back();
        pending.pop_back();
        // One map per parent: clearing a shared one would cost its largest size every time.
        std::unordered_map<std::u16string_view, int> seen;
        const int count = control->ChildCount(parent);
        for (int row = 0; row < count; ++row) {
            HTREEITEM child = control->ChildAt(parent, row);
            const std::u16string_view label = control->LabelOf(child);
            // Counted before the test for expansion, since collapsed siblings count too: if the
            // second of three "book" items is collapsed, the others are kept as occurrences 0 and
            // 2.
            const int occurrence = seen[label]++;
            if (!IsExpanded(*control, child)) continue;
            state.m_nodes.push_back(Node{Step{std::u16string(label), occurrence}, node});
            pending.emplace_back(child, static_cast<int>(state.m_nodes.size()) - 1);
        }
    }

    std::vector<HTREEITEM> chain;
    // Climbs from the selected item to the top, so the chain is read backwards below to store the
    // steps from the top down.
    for (HTREEITEM item = control->Selection(); item; item = control->ParentOf(item)) chain.push_back(item);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        HTREEITEM parent = control->ParentOf(*it);
        const std::u16string_view label = control->LabelOf(*it);
        const int row = control->RowOf(*it);
        int occurrence = 0;
        for (int earlier = 0; earlier < row; ++earlier)
            if (control->LabelOf(control->ChildAt(parent, earlier)) == label) ++occurrence;
        state.m_selection.push_back(Step{std::u16string(label), occurrence});
    }
    return state;
}

void CQtTreeState::Restore(HWND tree) const
{
    const CSysTreeView* control = TreeControlFromWindow(tree);
    if (!control) return;

    // The children of each node as lists, slot 0 standing for the top level.
    const int nodeCount = static_cast<int>(m_nodes.size());
    std::vector<int> firstChild(static_cast<std::size_t>(nodeCount) + 1, -1);
    std::vector<int> nextSibling(static_cast<std::size_t>(nodeCount), -1);
    // Going backwards and putting each node in front leaves the lists in ascending order. With
    // parents -1, -1, 0, slot 0 lists nodes 0 and 1, and slot 1 lists node 2.
    for (int node = nodeCount - 1; node >= 0; --node) {
        int& first = firstChild[static_cast<std::size_t>(m_nodes[node].parent + 1)];
        nextSibling[static_cast<std::size_t>(node)] = first;
        first = node;
    }

    struct Wanted {
        std::vector<int> nodes;  // in the order of their occurrences, as captured
        std::size_t next = 0;
        int seen = 0;
    };
    std::vector<std::pair<int, HTREEITEM>> pending{{-1, nullptr}};
    std::vector<std::pair<int, HTREEITEM>> found;
    while (!pending.empty()) {
        const auto [node, item] = pending.back();
        pending.pop_back();
        // The keys view labels held by m_nodes, which the expansions below do not touch.
        std::unordered_map<std::u16string_view, Wanted> wanted;
        std::size_t remaining = 0;
        for (int child = firstChild[static_cast<std::size_t>(node + 1)]; child != -1;
             child = nextSibling[static_cast<std::size_t>(child)]) {
            wanted[m_nodes[child].step.label].nodes.push_back(child);
            ++remaining;
        }
        if (remaining == 0) continue;
        // One pass over the children the expansion made, stopping once every wanted one is found.
        found.clear();
        const int count = control->ChildCount(item);
        for (int row = 0; row < count && remaining > 0; ++row) {
            HTREEITEM child = control->ChildAt(item, row);
            const auto match = wanted.find(control->LabelOf(child));
            if (match == wanted.end()) continue;
            Wanted& entry = match->second;
            const int occurrence = entry.seen++;
            // Comparing with the next wanted node alone is enough because occurrences ascend. With
            // 0 and 2 wanted, the second child of that label gets occurrence 1 and is passed over,
            // and the third matches.
            if (entry.next < entry.nodes.size() && m_nodes[entry.nodes[entry.next]].step.occurrence == occurrence) {
                found.emplace_back(entry.nodes[entry.next++], child);
                --remaining;
            }
        }
        // Messages go out after the pass over the rows, as an expansion lets the control's owner
        // change the tree. For the same reason the item is checked to exist still before its state
        // is read.
        for (const auto& [child, childItem] : found) {
            SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(childItem));
            if (control->IsItem(childItem) && IsExpanded(*control, childItem)) pending.emplace_back(child, childItem);
        }
    }

    HTREEITEM parent = nullptr;
    HTREEITEM deepest = nullptr;
    for (const Step& step : m_selection) {
        // A child of a collapsed item is not looked for: for a/b/c with b collapsed, the loop ends
        // here with b as the deepest.
        if (parent && !IsExpanded(*control, parent)) break;
        HTREEITEM match = FindChild(*control, parent, step.label, step.occurrence);
        if (!match) break;
        deepest = parent = match;
    }
    if (deepest) SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(deepest));
}

std::string CQtTreeState::Describe() const
{
    auto stepText = [](const Step& step) {
        return QString::fromStdU16String(step.label).toStdString() + "[" + std::to_string(step.occurrence) + "]";
    };
    // Runs parallel to m_nodes, so a node's parent index finds the parent's finished place.
    std::vector<std::string> places;
    places.reserve(m_nodes.size());
    std::string text;
    for (const Node& node : m_nodes) {
        std::string place = node.parent < 0 ? std::string() : places[static_cast<std::size_t>(node.parent)] + "/";
        place += stepText(node.step);
        text += "+ " + place + "\n";
        places.push_back(std::move(place));
    }
    if (!m_selection.empty()) {
        std::string place;
        for (const Step& step : m_selection) place += (place.empty() ? "" : "/") + stepText(step);
        text += "* " + place + "\n";
    }
    return text;
}
