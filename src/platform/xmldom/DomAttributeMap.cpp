/*
 * Presents a run of consecutive attributes in the store as a list, making a node object for an
 * item when it is asked for.
 */
#include "platform/xmldom/DomAttributeMap.h"

#include <new>

CDomAttributeMap* CDomAttributeMap::Create(CDomStore* store, std::uint32_t first, std::uint32_t count, CDomNode* via)
{
    return new (std::nothrow) CDomAttributeMap(store, first, count, via);
}

CDomAttributeMap::CDomAttributeMap(CDomStore* store, std::uint32_t first, std::uint32_t count, CDomNode* via)
    : m_store(store), m_via(via), m_first(first), m_count(count)
{
}

HRESULT CDomAttributeMap::get_length(LONG* length)
{
    if (!length) return E_POINTER;
    *length = static_cast<LONG>(m_count);
    return S_OK;
}

HRESULT CDomAttributeMap::get_item(LONG index, IXMLDOMNode** item)
{
    if (!item) return E_POINTER;
    *item = nullptr;
    // An index outside the range is no failure: the caller gets S_FALSE and a null item, so
    // SUCCEEDED alone does not prove there is a node.
    if (index < 0 || static_cast<std::uint32_t>(index) >= m_count) return S_FALSE;
    CDomNode* node = CDomNode::Create(m_store.Get(), NodeForm::Attribute, m_first + static_cast<std::uint32_t>(index),
                                      m_via.Get());
    if (!node) return E_OUTOFMEMORY;
    *item = node;
    return S_OK;
}
