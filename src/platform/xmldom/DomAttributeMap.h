// The attributes of one element as an IXMLDOMNamedNodeMap: namespace declarations first, then
// the specified attributes in document order, then those defaulted by the DTD.
#pragma once

#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "platform/xmldom/DomNode.h"

// Answers IUnknown and IXMLDOMNamedNodeMap.
class CDomAttributeMap final
    : public ComObject<CDomAttributeMap, ComInterfaces<IXMLDOMNamedNodeMap>, IXMLDOMNamedNodeMap> {
public:
    // A new map with one reference over `count` attributes from `first`, or null when memory
    // runs out. Adds references to `store` and `via`.
    static CDomAttributeMap* Create(CDomStore* store, std::uint32_t first, std::uint32_t count, CDomNode* via);

    HRESULT get_length(LONG* length) override;
    HRESULT get_item(LONG index, IXMLDOMNode** item) override;

private:
    friend ComObject;

    CDomAttributeMap(CDomStore* store, std::uint32_t first, std::uint32_t count, CDomNode* via);
    ~CDomAttributeMap() = default;

    ComPtr<CDomStore> m_store;
    ComPtr<CDomNode> m_via;
    std::uint32_t m_first;
    std::uint32_t m_count;
};
