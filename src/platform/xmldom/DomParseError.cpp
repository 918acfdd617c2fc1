#include "platform/xmldom/DomParseError.h"

#include <new>

CDomParseError* CDomParseError::Create(LONG code, LONG line, LONG position, std::string reason)
{
    return new (std::nothrow) CDomParseError(code, line, position, std::move(reason));
}

HRESULT CDomParseError::QueryInterface(REFIID iid, void** object)
{
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IXMLDOMParseError) {
        *object = static_cast<IXMLDOMParseError*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG CDomParseError::AddRef()
{
    return m_references.fetch_add(1, std::memory_order_relaxed) + 1;
}

ULONG CDomParseError::Release()
{
    const ULONG count = m_references.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0) delete this;
    return count;
}

HRESULT CDomParseError::get_errorCode(LONG* code)
{
    if (!code) return E_POINTER;
    *code = m_code;
    return S_OK;
}

HRESULT CDomParseError::get_line(LONG* line)
{
    if (!line) return E_POINTER;
    *line = m_line;
    return S_OK;
}

HRESULT CDomParseError::get_linepos(LONG* position)
{
    if (!position) return E_POINTER;
    *position = m_position;
    return S_OK;
}

HRESULT CDomParseError::get_reason(BSTR* reason)
{
    if (!reason) return E_POINTER;
    *reason = SysAllocStringFromUtf8(m_reason);
    return *reason ? S_OK : E_OUTOFMEMORY;
}
