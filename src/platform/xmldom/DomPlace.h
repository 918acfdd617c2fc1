// A read-only look at the store behind a node object of this component, for a reader that walks
// the store itself rather than one COM call per node (the program's search over a large
// document). The store is valid, and does not change, while the caller holds a reference to the
// node it came from.
#pragma once

#include "platform/xmldom/DomNode.h"

// Asked of a node object through QueryInterface, it answers with the CDomNode itself (one added
// reference); any other implementation of IXMLDOMNode answers E_NOINTERFACE.
inline constexpr IID IID_DomNodeObject{0x6B1D4E20, 0x3C1A, 0x4F7E, {0x9A, 0x51, 0x2D, 0x77, 0x08, 0xC3, 0x5E, 0x14}};

struct DomPlace {
    const CDomStore* store = nullptr;
    NodeForm form = NodeForm::Record;
    std::uint32_t index = kNoIndex;
};

// True and the node's place for a node object of this component; false, with `place` left
// alone, for null or any other implementation.
bool GetDomPlace(IXMLDOMNode* node, DomPlace& place);
