// CQtTreeState: which items of a tree control were expanded and which one was selected, kept by
// their place in the tree rather than by handle, so that a reload of the same file can show them
// again. An item's place is the chain of steps from the top level down to it; a step names a child
// by its label and by how many siblings before it carry the same label (the third "book" of its
// parent), so that an item inserted or removed elsewhere among the siblings moves no other place.
#pragma once

#include <string>
#include <vector>

#include "platform/win/WinUser.h"

class CQtTreeState {
public:
    // The expanded items of `tree` and its selected item; an empty state for a window that is no
    // tree control. Reads the control alone, in time linear in the labels of the children of
    // expanded items (the rows shown), without recursion.
    static CQtTreeState Capture(HWND tree);

    // Expands through TVM_EXPAND, parents first, every item whose place names an item of `tree`
    // now, so that each level is filled by the control's owner; a place that names no item, or an
    // item the control will not expand, is skipped with everything below it. Then selects
    // (TVM_SELECTITEM) the selected item's place, or the deepest item of its chain that is shown;
    // the selection is left alone when not even the first step matches. Time linear in the items
    // the expansions make; nothing recursive.
    void Restore(HWND tree) const;

    bool IsEmpty() const { return m_nodes.empty() && m_selection.empty(); }
    // The places, one line each, for tests and diagnostics: the expanded items, parents first, as
    // "+ a[0]/b[2]", then the selection as "* a[0]/b[2]/c[0]".
    std::string Describe() const;

private:
    struct Step {
        std::u16string label;
        int occurrence = 0;  // how many earlier siblings have the same label
    };
    // An expanded item: its step under its parent, the index of its parent node (-1: the top level).
    struct Node {
        Step step;
        int parent = -1;
    };

    // Expanded items, parents before their children.
    std::vector<Node> m_nodes;
    // The selected item's steps from the top level; empty for none.
    std::vector<Step> m_selection;
};
