#include "platform/xmldom/DomAttributeMap.h"

#include <new>

CDomAttributeMap* CDomAttributeMap::Create(CDomStore* store, std::uint32_t first, std::uint32_t count, CDomNode* via)
{
    return new (std::nothrow) CDomAttributeMap(store, first, count, via);
}

CDomAttributeMap::CDomAttributeMap(CDomStore* store, std::uint32_t first, std::uint32_t count, CDomNode* via)
    : m_store(store), m_via(via), m_first(first), m_count(count)
{
    m_store->AddRef();
    if (m_via) m_via->AddRef();
}

CDomAttributeMap::~CDomAttributeMap()
{
    if (m_via) m_via->Release();
    m_store->Release();
}

HRESULT CDomAttributeMap::QueryInterface(REFIID iid, void** object)
{
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IXMLDOMNamedNodeMap) {
        *object = static_cast<IXMLDOMNamedNodeMap*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG CDomAttributeMap::AddRef()
{
    return m_references.fetch_add(1, std::memory_order_relaxed) + 1;
}

ULONG CDomAttributeMap::Release()
{
    const ULONG count = m_references.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0) delete this;
    return count;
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
    if (index < 0 || static_cast<std::uint32_t>(index) >= m_count) return S_FALSE;
    CDomNode* node = CDomNode::Create(m_store, NodeForm::Attribute, m_first + static_cast<std::uint32_t>(index), m_via);
    if (!node) return E_OUTOFMEMORY;
    *item = node;
    return S_OK;
}
