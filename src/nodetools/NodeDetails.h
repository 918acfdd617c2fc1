// CNodeDetails: what the details pane shows of a node and the texts that Copy Value, Copy Name
// and Copy Path take, read from the DOM's store for that one node. All texts are UTF-8.
#pragma once

#include <string>

#include "nodetools/LocationPath.h"
#include "nodetools/NodeStop.h"

class CNodeDetails {
public:
    explicit CNodeDetails(const CDomStore& store) : m_store(store), m_paths(store) {}

    // The pane's text for `stop`: its kind, qualified name, namespace URI when it has one, its
    // location path and its content, whole (an element: its attributes as name="value" lines and
    // its child count). For the document element, and for an empty stop, the nodes outside the
    // document element follow (see DocumentDetails). May throw std::bad_alloc.
    std::string DetailsOf(const NodeStop& stop);
    // The nodes outside the document element, in order: the XML declaration's values, the
    // comments and processing instructions before it, the DOCTYPE's name and identifiers among
    // them, and what follows the document element.
    std::string DocumentDetails();

    // Copy Value: a text's, CDATA section's or comment's text, an attribute's value, a processing
    // instruction's data; false for an element or an entity reference.
    bool ValueOf(const NodeStop& stop, std::string& value) const;
    // Copy Name: an element's or attribute's qualified name, a processing instruction's target, an
    // entity reference's entity; false for the other kinds, which have no name of their own.
    bool NameOf(const NodeStop& stop, std::string& name) const;
    // Copy Path: the location path; false for an entity reference, which has none of its own.
    bool PathOf(const NodeStop& stop, std::string& path);
    // Whether those three have a text for `stop`, without making it.
    bool HasValue(const NodeStop& stop) const;
    bool HasName(const NodeStop& stop) const;
    bool HasPath(const NodeStop& stop) const;
    // The namespace URI of the stop's element or attribute; empty when it has none.
    std::string NamespaceOf(const NodeStop& stop) const;

private:
    std::string ResolvePrefix(const std::string& prefix, const NodeStop& stop) const;

    const CDomStore& m_store;
    CLocationPath m_paths;
};

// The namespace URI bound to `prefix` ("" for the default namespace) at the element path[index]
// of `path`, looking at its and its ancestors' declarations; empty when unbound.
std::string ResolveNamespacePrefix(const CDomStore& store, const std::vector<std::uint32_t>& path, std::size_t index,
                                   const std::string& prefix);
