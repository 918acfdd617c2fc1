// The items of a tree control window as text, for whole-tree comparisons in tests.
//
// One line per item, in pre-order, each ending in "\n": two spaces per depth (top-level items at
// depth 0), the image number, and then, separated by single spaces, the label (left out when
// empty) and the marker "<placeholder>" when the item's data word is 0. So an item "b" with image
// 1 under a top-level item reads "  1 b", and a placeholder item below it "    1 <placeholder>".
// In the label a backslash is written \\, a line feed \n, a carriage return \r, a tab \t, every
// other character below U+0020 and U+007F as \xHH (upper-case hexadecimal); the rest in UTF-8.
// Reads the tree through messages only, so it works on any tree window; no recursion.
#pragma once

#include "platform/treectrl/CommCtrl.h"

#include <string>

std::string DumpTree(HWND tree);
// The same for the subtree under `item` (the item itself at depth 0).
std::string DumpSubtree(HWND tree, HTREEITEM item);
