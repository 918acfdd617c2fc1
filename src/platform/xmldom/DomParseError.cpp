/*
 * Holds the outcome of a load as plain members and copies one out per getter. A null out pointer
 * gets E_POINTER before anything is written.
 */
#include "platform/xmldom/DomParseError.h"

#include <new>

CDomParseError* CDomParseError::Create(LONG code, LONG line, LONG position, std::string reason)
{
    return new (std::nothrow) CDomParseError(code, line, position, std::move(reason));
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
    // A null string is reported as memory running out, never as success with no reason.
    return *reason ? S_OK : E_OUTOFMEMORY;
}
