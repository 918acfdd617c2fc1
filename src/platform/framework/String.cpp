#include "platform/framework/String.h"

#include "platform/win/Unicode.h"

std::string CString::ToUtf8() const { return Utf16ToUtf8(m_text); }

CString CString::FromUtf8(std::string_view text) { return CString(Utf8ToUtf16(text)); }

CString CString::FromNameBytes(std::string_view name) { return CString(NameBytesToUtf16(name)); }

bool CString::ToNameBytes(std::string& name) const { return Utf16ToNameBytes(m_text, name); }

CString CString::ForDisplay() const { return CString(DisplayText(m_text)); }

namespace {

struct Conversion {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool zero = false;
    bool alternate = false;
    int width = 0;
    int precision = -1;
    bool narrow = false;
};

void Pad(std::u16string& out, std::u16string_view body, std::u16string_view prefix, const Conversion& conversion, bool zeroAllowed)
{
    const std::size_t length = body.size() + prefix.size();
    const std::size_t fill = conversion.width > 0 && static_cast<std::size_t>(conversion.width) > length
                                 ? static_cast<std::size_t>(conversion.width) - length
                                 : 0;
    if (conversion.left) {
        out += prefix;
        out += body;
        out.append(fill, u' ');
    } else if (conversion.zero && zeroAllowed) {
        out += prefix;
        out.append(fill, u'0');
        out += body;
    } else {
        out.append(fill, u' ');
        out += prefix;
        out += body;
    }
}

std::u16string Digits(std::uint64_t value, unsigned base, bool upper, int precision)
{
    const char16_t* digitSet = upper ? u"0123456789ABCDEF" : u"0123456789abcdef";
    std::u16string digits;
    while (value != 0) {
        digits.insert(digits.begin(), digitSet[value % base]);
        value /= base;
    }
    const std::size_t minimum = precision < 0 ? 1 : static_cast<std::size_t>(precision);
    if (digits.size() < minimum) digits.insert(0, minimum - digits.size(), u'0');
    return digits;
}

}  // namespace

std::u16string CString::FormatList(const WCHAR* format, const FormatArgument* arguments, std::size_t count)
{
    std::u16string out;
    if (!format) return out;
    std::size_t next = 0;
    const FormatArgument none;
    auto take = [&]() -> const FormatArgument& { return next < count ? arguments[next++] : none; };
    auto asSigned = [](const FormatArgument& a) { return a.signedValue; };
    auto asUnsigned = [](const FormatArgument& a) { return a.unsignedValue; };

    for (const WCHAR* p = format; *p; ++p) {
        if (*p != u'%') {
            out.push_back(*p);
            continue;
        }
        const WCHAR* start = p;
        ++p;
        if (*p == u'%') {
            out.push_back(u'%');
            continue;
        }
        Conversion conversion;
        for (;; ++p) {
            if (*p == u'-') conversion.left = true;
            else if (*p == u'+') conversion.plus = true;
            else if (*p == u' ') conversion.space = true;
            else if (*p == u'0') conversion.zero = true;
            else if (*p == u'#') conversion.alternate = true;
            else break;
        }
        if (*p == u'*') {
            conversion.width = static_cast<int>(asSigned(take()));
            if (conversion.width < 0) { conversion.left = true; conversion.width = -conversion.width; }
            ++p;
        } else {
            while (*p >= u'0' && *p <= u'9') conversion.width = conversion.width * 10 + (*p++ - u'0');
        }
        if (*p == u'.') {
            ++p;
            conversion.precision = 0;
            if (*p == u'*') {
                conversion.precision = static_cast<int>(asSigned(take()));
                ++p;
            } else {
                while (*p >= u'0' && *p <= u'9') conversion.precision = conversion.precision * 10 + (*p++ - u'0');
            }
        }
        // Length modifiers carry no meaning here: every integer argument keeps its own type.
        while (*p == u'h' || *p == u'l' || *p == u'L' || *p == u'I' || *p == u'q' || *p == u'z' || *p == u'j' ||
               *p == u'6' || *p == u'4' || *p == u'3' || *p == u'2') {
            if (*p == u'h') conversion.narrow = true;
            ++p;
        }
        switch (*p) {
        case u'd':
        case u'i': {
            const std::int64_t value = asSigned(take());
            const std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
            std::u16string sign = value < 0 ? u"-" : conversion.plus ? u"+" : conversion.space ? u" " : u"";
            Pad(out, Digits(magnitude, 10, false, conversion.precision), sign, conversion, conversion.precision < 0);
            break;
        }
        case u'u':
        case u'x':
        case u'X': {
            const std::uint64_t value = asUnsigned(take());
            const unsigned base = *p == u'u' ? 10 : 16;
            std::u16string prefix = conversion.alternate && base == 16 && value != 0 ? (*p == u'X' ? u"0X" : u"0x") : u"";
            Pad(out, Digits(value, base, *p == u'X', conversion.precision), prefix, conversion, conversion.precision < 0);
            break;
        }
        case u'c': {
            const char16_t character = static_cast<char16_t>(asUnsigned(take()));
            Pad(out, std::u16string_view(&character, 1), u"", conversion, false);
            break;
        }
        case u's':
        case u'S': {
            const FormatArgument& argument = take();
            std::u16string text;
            if (argument.kind == FormatArgument::Kind::Wide && argument.wide) text = argument.wide;
            else if (argument.kind == FormatArgument::Kind::Narrow && argument.narrow) text = Utf8ToUtf16(argument.narrow);
            if (conversion.precision >= 0 && text.size() > static_cast<std::size_t>(conversion.precision))
                text.resize(static_cast<std::size_t>(conversion.precision));
            Pad(out, text, u"", conversion, false);
            break;
        }
        default:
            // An unknown conversion is copied as it stands.
            out.append(start, p + (*p ? 1 : 0));
            if (!*p) return out;
            break;
        }
    }
    return out;
}
