// CTreePrinter: writes a tree control's items as text, one line per item in pre-order: two
// spaces per depth level (the root at 0), the item's image number, a space, the label in UTF-8
// with `\\`, `\n`, `\r`, `\t` and `\xHH` for the other control characters and U+007F. Items are
// expanded through the control as they are reached, so each fill runs the view's own handler;
// an item whose subtree is written is deleted with it in one step (the items it was not
// entered for go with their parent), which keeps memory to the levels not yet written. Like the
// window's backend, it reads the items through the control's read access rather than by
// messages: the tree it prints has no observer, so those reads answer the whole tree.
#pragma once

#include <cstdio>
#include <string>

#include "platform/framework/TreeCtrl.h"
#include "platform/treectrl/TreeControl.h"

class CTreePrinter {
public:
    // `tree` is a tree control's window without an observer. `maxDepth` < 0: no limit; otherwise
    // no item deeper than it is written or expanded. While `stop` (when given) is true, nothing
    // more is written: a fill that failed has said so.
    CTreePrinter(const CTreeCtrl& tree, int maxDepth, std::FILE* out, const bool* stop = nullptr);

    enum class Outcome {
        Written,       // every item, and the output flushed
        Stopped,       // `stop` became true; the lines written so far are whole
        OutputFailed,  // the output could not be written
    };
    // What becomes of the root when everything is written: deleted with what is left below it,
    // or kept, for a process that ends right after and need not give its items back one by one.
    enum class Root { Delete, Keep };
    // Writes `root` and everything below it, each line whole, and tells how it went.
    Outcome PrintAndConsume(HTREEITEM root, Root atEnd = Root::Delete);

    // The label as it is written: UTF-8 with control characters escaped (AppendEscapedText).
    static void AppendEscapedLabel(std::u16string_view label, std::string& out);

private:
    void WriteLine(HTREEITEM item, int depth);
    bool Flush();

    CTreeCtrl m_tree;
    const CSysTreeView* m_control;  // null when `tree` is no tree control: nothing is printed
    int m_maxDepth;
    std::FILE* m_out;
    const bool* m_stop;
    std::string m_buffer;
    bool m_failed = false;
};
