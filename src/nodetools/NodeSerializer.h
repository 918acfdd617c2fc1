// CNodeSerializer: Copy XML, a node written out as XML (UTF-8) from the DOM's store, so that it
// loads again to the same tree. An element comes with its whole subtree and, on its start tag,
// the declarations of the namespace prefixes (and the default namespace) that its subtree uses
// but does not declare itself, as they are bound where it stands; an element whose subtree holds
// entity references comes after a DOCTYPE declaring those entities with their content. Text is
// escaped where the parser would read it otherwise (&, <, >, and a carriage return as &#13;); an
// attribute value also escapes the quotation mark, tab and line feed. A CDATA section that holds
// "]]>" is split in two around it.
//
// The work runs in one call, which reports its progress every few thousand nodes and stops when
// the report says so.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "nodetools/NodeStop.h"

class CNodeSerializer {
public:
    // Called with the nodes written so far and the store's node count; false stops the work.
    using Progress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

    explicit CNodeSerializer(const CDomStore& store) : m_store(store) {}

    // The XML of `stop` in `out`: an element with its subtree, an attribute as name="value", a
    // text, CDATA section, comment, processing instruction or entity reference as written. False
    // when `progress` stopped it (then `out` is unspecified). May throw std::bad_alloc.
    bool Write(const NodeStop& stop, std::string& out, const Progress& progress = {});

private:
    bool WriteContent(std::uint32_t first, std::string& out, std::vector<std::uint32_t>& entities);
    bool WriteElement(const NodeStop& stop, std::string& out);
    // A node without children of its own as markup: text, CDATA, comment, instruction, reference.
    void WriteLeaf(const NodeRecord& record, std::string& out) const;
    void NeededDeclarations(const NodeStop& stop, std::string& out);
    bool Tick();

    const CDomStore& m_store;
    Progress m_progress;
    std::uint64_t m_done = 0;
};

// The escapes of text content and of an attribute value in double quotation marks.
void AppendEscapedCharacterData(std::string_view text, std::string& out);
void AppendEscapedAttributeValue(std::string_view text, std::string& out);
