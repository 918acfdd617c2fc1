// The program's own commands for finding, reading and copying nodes. They are not in the
// program's menu, accelerators or command bar: the view hands them to the backend (see
// ViewCommandSet), which sends them from its find bar, keys and context menu, and the tests send
// them as WM_COMMAND like any other. Copy itself is the framework's ID_EDIT_COPY.
#pragma once

#include "platform/win/WinTypes.h"

inline constexpr UINT ID_NODE_FIND_NEXT = 33000;      // the next match after the selected item, wrapping at the end
inline constexpr UINT ID_NODE_FIND_PREVIOUS = 33001;  // the match before it, wrapping at the top
inline constexpr UINT ID_NODE_COPY_VALUE =
    33002;  // a text's, CDATA section's or comment's text, an attribute's value, a PI's data
inline constexpr UINT ID_NODE_COPY_XML = 33003;   // the node serialized, with the namespace declarations it needs
inline constexpr UINT ID_NODE_COPY_NAME = 33004;  // the node's qualified name
inline constexpr UINT ID_NODE_COPY_PATH = 33005;  // the node's location path
inline constexpr UINT ID_NODE_EXPAND_ALL_BELOW = 33006;  // the selected item and every item below it expanded
inline constexpr UINT ID_NODE_COLLAPSE = 33007;          // the selected item collapsed
inline constexpr UINT ID_NODE_TOGGLE_DETAILS = 33008;    // the details pane shown or hidden
