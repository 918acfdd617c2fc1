// The attributes of one element as an IXMLDOMNamedNodeMap: namespace declarations first, then
// the specified attributes in document order, then those defaulted by the DTD.
#pragma once

#include <atomic>

#include "platform/xmldom/DomNode.h"

class CDomAttributeMap final : public IXMLDOMNamedNodeMap {
public:
    // A new map with one reference over `count` attributes from `first`, or null when memory
    // runs out. Adds references to `store` and `via`.
    static CDomAttributeMap* Create(CDomStore* store, std::uint32_t first, std::uint32_t count, CDomNode* via);

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT get_length(LONG* length) override;
    HRESULT get_item(LONG index, IXMLDOMNode** item) override;

private:
    CDomAttributeMap(CDomStore* store, std::uint32_t first, std::uint32_t count, CDomNode* via);
    ~CDomAttributeMap();

    std::atomic<ULONG> m_references{1};
    CDomStore* m_store;
    CDomNode* m_via;
    std::uint32_t m_first;
    std::uint32_t m_count;
};
