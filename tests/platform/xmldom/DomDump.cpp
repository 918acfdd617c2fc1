/*
 * Prints a DOM tree depth first, using a vector of Level records as its stack. DumpDomTree prints
 * a node with AppendLine, then pushes what Open finds below it, and drops a level once its
 * attributes and children are used up. The height of the stack is also the depth of the next line,
 * so pushes and pops must stay in step with the printing.
 */
#include "platform/xmldom/DomDump.h"

#include <vector>

#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/win/EscapedText.h"
#include "platform/win/Unicode.h"

namespace {

void AppendLine(std::string& out, IXMLDOMNode* node, std::size_t depth)
{
    out.append(depth * 2, ' ');
    Bstr kind;
    Bstr name;
    node->get_nodeTypeString(kind.ReleaseAndGetAddressOf());
    node->get_nodeName(name.ReleaseAndGetAddressOf());
    AppendUtf16AsUtf8(kind.View(), out);
    out += ' ';
    AppendUtf16AsUtf8(name.View(), out);
    // Limited to these kinds because the text of an element gathers that of its descendants, which
    // get lines of their own.
    if (kind.View() == u"text" || kind.View() == u"cdatasection" || kind.View() == u"comment" ||
        kind.View() == u"processinginstruction") {
        Bstr text;
        node->get_text(text.ReleaseAndGetAddressOf());
        out += " \"";
        AppendEscapedText(text.View(), out);
        out += '"';
    }
    out += '\n';
}

// What is left to print of one node's children: its attributes first, then its child nodes.
struct Level {
    std::vector<ComPtr<IXMLDOMNode>> attributes;
    std::size_t nextAttribute = 0;
    ComPtr<IXMLDOMNode> nextChild;
};

Level Open(IXMLDOMNode* node)
{
    Level level;
    ComPtr<IXMLDOMNamedNodeMap> map;
    // Kinds of node without attributes give S_FALSE and no map, so both are checked.
    if (node->get_attributes(map.ReleaseAndGetAddressOf()) == S_OK && map) {
        LONG length = 0;
        map->get_length(&length);
        for (LONG i = 0; i < length; ++i) {
            ComPtr<IXMLDOMNode> attribute;
            if (map->get_item(i, attribute.ReleaseAndGetAddressOf()) == S_OK) level.attributes.push_back(attribute);
        }
    }
    node->get_firstChild(level.nextChild.ReleaseAndGetAddressOf());
    return level;
}

}  // namespace

std::string DumpDomTree(IXMLDOMNode* node)
{
    std::string out;
    if (!node) return out;
    AppendLine(out, node, 0);
    std::vector<Level> levels;
    levels.push_back(Open(node));
    while (!levels.empty()) {
        // This reference is dead after the push_back below, which may move the levels; `current`
        // holds its own reference to the node.
        Level& level = levels.back();
        ComPtr<IXMLDOMNode> current;
        if (level.nextAttribute < level.attributes.size()) {
            current = level.attributes[level.nextAttribute++];
        } else if (level.nextChild) {
            current = level.nextChild;
            ComPtr<IXMLDOMNode> sibling;
            // The level moves on to the sibling before the child is opened, so it resumes there
            // when the child's level is popped. A null sibling ends the level.
            current->get_nextSibling(sibling.ReleaseAndGetAddressOf());
            level.nextChild = sibling;
        } else {
            levels.pop_back();
            continue;
        }
        // With only the root's level on the stack the size is 1, which indents its attributes and
        // children by two spaces.
        AppendLine(out, current.Get(), levels.size());
        levels.push_back(Open(current.Get()));
    }
    return out;
}
