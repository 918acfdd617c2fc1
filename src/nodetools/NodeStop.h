// NodeStop: a place in a document's walk in document order, as the search, the location paths,
// the details and the copies name a node. The walk visits each node of the document node's
// children and their descendants; an element, then each of its attributes (its name, then its
// value), then its children; an entity reference, then the nodes of its content, which are
// reached through it (content shared by several references is visited below each).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/xmldom/DomStore.h"

enum class StopField : std::uint8_t {
    Node,            // the node itself: an element's name, a text's or comment's content, a PI
    AttributeName,   // the attribute `attribute` of the element the path ends at
    AttributeValue,  // that attribute's value
};

struct NodeStop {
    // The records from a child of the document node down to the node, entity references
    // included; empty for no place (before the first stop).
    std::vector<std::uint32_t> path;
    std::uint32_t attribute = kNoIndex;  // the attribute record, for the attribute parts
    StopField field = StopField::Node;

    bool IsEmpty() const { return path.empty(); }
    bool IsAttribute() const { return field != StopField::Node; }
    std::uint32_t Record() const { return path.back(); }
    bool operator==(const NodeStop& other) const = default;
};

// The first child of a record, looking through an entity reference into its content; kNoIndex
// when there is none.
inline std::uint32_t FirstChildThrough(const CDomStore& store, std::uint32_t index)
{
    const NodeRecord& record = store.Node(index);
    if (record.Kind() != NodeKind::EntityReference) return store.FirstChild(index);
    if (record.second == kNoIndex) return kNoIndex;
    const std::uint32_t content = store.EntityContent(record.second);
    return content == kNoIndex ? kNoIndex : store.FirstChild(content);
}

// The attribute records of an element, [first, end); empty for any other record.
struct AttributeRange {
    std::uint32_t first;
    std::uint32_t end;
};
inline AttributeRange AttributesOf(const CDomStore& store, std::uint32_t index)
{
    const NodeRecord& record = store.Node(index);
    if (record.Kind() != NodeKind::Element || record.second == kNoIndex) return {0, 0};
    return {record.second, record.second + store.ElementAttributeCount(record.second)};
}
