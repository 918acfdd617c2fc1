// The outcome of one load as an IXMLDOMParseError: fixed when made, so it stays as it is after
// later loads of the same document.
#pragma once

#include <atomic>
#include <string>

#include "platform/xmldom/XmlDom.h"

class CDomParseError final : public IXMLDOMParseError {
public:
    // A new object with one reference, or null when memory runs out. `reason` is UTF-8.
    static CDomParseError* Create(LONG code, LONG line, LONG position, std::string reason);

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT get_errorCode(LONG* code) override;
    HRESULT get_line(LONG* line) override;
    HRESULT get_linepos(LONG* position) override;
    HRESULT get_reason(BSTR* reason) override;

private:
    CDomParseError(LONG code, LONG line, LONG position, std::string reason)
        : m_code(code), m_line(line), m_position(position), m_reason(std::move(reason))
    {
    }
    ~CDomParseError() = default;

    std::atomic<ULONG> m_references{1};
    LONG m_code;
    LONG m_line;
    LONG m_position;
    std::string m_reason;
};
