// The outcome of one load as an IXMLDOMParseError: fixed when made, so it stays as it is after
// later loads of the same document.
#pragma once

#include <string>

#include "platform/com/ComObject.h"
#include "platform/xmldom/XmlDom.h"

// Answers IUnknown and IXMLDOMParseError.
class CDomParseError final : public ComObject<CDomParseError, ComInterfaces<IXMLDOMParseError>, IXMLDOMParseError> {
public:
    // A new object with one reference, or null when memory runs out. `reason` is UTF-8.
    static CDomParseError* Create(LONG code, LONG line, LONG position, std::string reason);

    HRESULT get_errorCode(LONG* code) override;
    HRESULT get_line(LONG* line) override;
    HRESULT get_linepos(LONG* position) override;
    HRESULT get_reason(BSTR* reason) override;

private:
    friend ComObject;

    CDomParseError(LONG code, LONG line, LONG position, std::string reason)
        : m_code(code), m_line(line), m_position(position), m_reason(std::move(reason))
    {
    }
    ~CDomParseError() = default;

    LONG m_code;
    LONG m_line;
    LONG m_position;
    std::string m_reason;
};
