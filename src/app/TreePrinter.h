// CTreePrinter: writes a tree control's items as text, one line per item in pre-order: two
// spaces per depth level (the root at 0), the item's image number, a space, the label in UTF-8
// with `\\`, `\n`, `\r`, `\t` and `\xHH` for the other control characters and U+007F. Items are
// expanded through the control as they are reached, so each fill runs the view's own handler;
// an item whose subtree is written is deleted, which keeps memory to the items not yet written.
#pragma once

#include <cstdio>
#include <string>

#include "platform/framework/TreeCtrl.h"

class CTreePrinter {
public:
    // `maxDepth` < 0: no limit; otherwise no item deeper than it is written or expanded.
    CTreePrinter(const CTreeCtrl& tree, int maxDepth, std::FILE* out);

    // Writes `root` and everything below it; false when the output could not be written.
    bool PrintAndConsume(HTREEITEM root);

    // The label as it is written: UTF-8 with control characters escaped.
    static void AppendEscapedLabel(std::u16string_view label, std::string& out);

private:
    void WriteLine(HTREEITEM item, int depth);
    bool Flush();

    CTreeCtrl m_tree;
    int m_maxDepth;
    std::FILE* m_out;
    std::string m_buffer;
    bool m_failed = false;
};
