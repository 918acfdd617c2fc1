// CString: the framework's wide (UTF-16) string, with printf-style formatting.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/win/WinTypes.h"

class CString {
public:
    CString() = default;
    // A null pointer makes the empty string.
    CString(const WCHAR* text) : m_text(text ? text : u"") {}
    CString(const WCHAR* text, int length) : m_text(text ? std::u16string(text, static_cast<std::size_t>(length)) : u"")
    {
    }
    CString(std::u16string text) : m_text(std::move(text)) {}
    CString(std::u16string_view text) : m_text(text) {}

    operator const WCHAR*() const { return m_text.c_str(); }
    const WCHAR* GetString() const { return m_text.c_str(); }
    int GetLength() const { return static_cast<int>(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    const std::u16string& Str() const { return m_text; }
    std::u16string_view View() const { return m_text; }

    CString& operator=(const WCHAR* text)
    {
        m_text = text ? text : u"";
        return *this;
    }
    CString& operator+=(const CString& other)
    {
        m_text += other.m_text;
        return *this;
    }
    friend CString operator+(CString left, const CString& right) { return left += right; }
    friend bool operator==(const CString& left, const CString& right) { return left.m_text == right.m_text; }
    friend bool operator==(const CString& left, const WCHAR* right) { return left.m_text == (right ? right : u""); }

    // The text's UTF-8 form (lone surrogates become U+FFFD).
    std::string ToUtf8() const;
    static CString FromUtf8(std::string_view text);
    // A file name's bytes, every one kept: a byte that is not part of valid UTF-8 becomes one of
    // U+DC80 to U+DCFF (platform/win/Unicode.h). ToNameBytes gives them back: false when the text
    // holds a surrogate that no bytes give.
    static CString FromNameBytes(std::string_view name);
    bool ToNameBytes(std::string& name) const;
    // The text as it is shown: each unpaired surrogate (an escaped byte of a name) as U+FFFD.
    CString ForDisplay() const;

    // printf-style formatting of wide text, as far as the program formats: conversions d u X c s %
    // with the flags - and 0, a width and a precision; %s takes wide text (a null one prints as
    // empty), %hs narrow UTF-8 text. Any other conversion is copied as it stands. An argument of
    // the wrong kind is converted as far as it can be; a missing one formats as 0 or empty. Never
    // reads past the arguments given.
    template <class... Args>
    void Format(const WCHAR* format, const Args&... args)
    {
        const FormatArgument list[] = {FormatArgument(args)..., FormatArgument()};
        m_text = FormatList(format, list, sizeof...(Args));
    }

    struct FormatArgument {
        enum class Kind { None, Signed, Unsigned, Wide, Narrow } kind = Kind::None;
        std::int64_t signedValue = 0;
        std::uint64_t unsignedValue = 0;
        const WCHAR* wide = nullptr;
        const char* narrow = nullptr;

        FormatArgument() = default;
        template <class T, std::enable_if_t<std::is_integral_v<T> || std::is_enum_v<T>, int> = 0>
        FormatArgument(T value)
        {
            // Both readings are kept, the unsigned one at the argument's own width, so that a
            // negative 32-bit code prints with %X as its 32-bit pattern.
            if constexpr (std::is_enum_v<T>) {
                kind = Kind::Signed;
                signedValue = static_cast<std::int64_t>(value);
                unsignedValue = static_cast<std::uint32_t>(value);
            } else if constexpr (std::is_signed_v<T>) {
                kind = Kind::Signed;
                signedValue = value;
                unsignedValue = static_cast<std::make_unsigned_t<T>>(value);
            } else {
                kind = Kind::Unsigned;
                unsignedValue = value;
                signedValue = static_cast<std::int64_t>(value);
            }
        }
        FormatArgument(const WCHAR* text) : kind(Kind::Wide), wide(text) {}
        FormatArgument(WCHAR* text) : kind(Kind::Wide), wide(text) {}
        FormatArgument(const CString& text) : kind(Kind::Wide), wide(text.GetString()) {}
        FormatArgument(const char* text) : kind(Kind::Narrow), narrow(text) {}
    };

private:
    static std::u16string FormatList(const WCHAR* format, const FormatArgument* arguments, std::size_t count);

    std::u16string m_text;
};
