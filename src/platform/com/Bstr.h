// BSTR: length-prefixed UTF-16 text, terminated by a NUL that is not counted. A null BSTR reads
// as the empty text. Whoever receives a BSTR frees it with SysFreeString, or lets a Bstr own it.
#pragma once

#include <string_view>
#include <utility>

#include "platform/win/WinTypes.h"

using BSTR = WCHAR*;

// A copy of the NUL-terminated `text`; null for null text or when memory runs out.
BSTR SysAllocString(const WCHAR* text);
// A copy of `length` characters of `text` (uninitialised when `text` is null); null when memory runs out.
BSTR SysAllocStringLen(const WCHAR* text, UINT length);
// A BSTR holding the UTF-16 form of UTF-8 `text`; null when memory runs out.
BSTR SysAllocStringFromUtf8(std::string_view text);
// Frees a BSTR; null is allowed.
void SysFreeString(BSTR text);
// The length in characters; 0 for null.
UINT SysStringLen(BSTR text);

// The one owner of a BSTR: frees it once, when the owner goes or on Reset. An interface fills it
// through ReleaseAndGetAddressOf (`node->get_nodeName(name.ReleaseAndGetAddressOf())`); moving
// hands the text on and leaves the source empty; copying is not allowed.
class Bstr {
public:
    Bstr() = default;
    // Takes `text` over.
    explicit Bstr(BSTR text) : m_text(text) {}
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    Bstr(Bstr&& other) noexcept : m_text(std::exchange(other.m_text, nullptr)) {}
    Bstr& operator=(Bstr&& other) noexcept
    {
        if (this != &other) {
            Reset();
            m_text = std::exchange(other.m_text, nullptr);
        }
        return *this;
    }
    ~Bstr() { Reset(); }

    // The BSTR, still owned here; null when there is none.
    BSTR Get() const { return m_text; }
    // The characters without the terminating NUL; empty for null.
    std::u16string_view View() const { return {m_text ? m_text : u"", SysStringLen(m_text)}; }

    // Frees what is held and returns the slot for an out-parameter to fill.
    BSTR* ReleaseAndGetAddressOf()
    {
        Reset();
        return &m_text;
    }
    // Hands the text to the caller, who must free it.
    [[nodiscard]] BSTR Detach() { return std::exchange(m_text, nullptr); }
    void Reset()
    {
        if (BSTR text = std::exchange(m_text, nullptr)) SysFreeString(text);
    }

private:
    BSTR m_text = nullptr;
};
