// A debug dump of a DOM tree as indented text, reached through the interfaces alone, so it works
// on any IXMLDOMNode. One line per node, two spaces per level: the kind, the name and, for text,
// CDATA, comments and processing instructions, the `text` in quotes. An element's attributes come
// before its child nodes, each with its value's text node below it. Control characters and the
// backslash are escaped (\n, \r, \t, \\, \xHH). Does not recurse in the depth of the tree.
#pragma once

#include <string>

#include "platform/xmldom/XmlDom.h"

// The dump of `node` and everything below it, in UTF-8, each line ending in "\n"; empty for null.
std::string DumpDomTree(IXMLDOMNode* node);
