/*
 * Converts text between UTF-16 and byte forms through the Unicode helpers, and does the work
 * behind CString::Format. FormatList walks the format once, reads each conversion's flags, width
 * and precision, takes the next argument from the array Format built, and lets Pad add sign and
 * fill. The result grows in a string of its own, so an argument may point into the very CString
 * being formatted.
 */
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
    bool zero = false;
    int width = 0;
    // -1 means no precision was given, which differs from 0: for the value 0, "%d" prints "0" and
    // "%.0d" prints nothing.
    int precision = -1;
};

// The width is a minimum, so longer text is not cut. For -42 and width 5 the fill is 2: "%5d"
// gives two spaces and "-42", "%05d" gives "-0042" with the sign ahead of the zeros, and "%-5d"
// puts the spaces last. The left flag wins over the zero flag.
void Pad(std::u16string& out, std::u16string_view body, std::u16string_view prefix, const Conversion& conversion,
         bool zeroAllowed)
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

// Digits come out lowest first and are inserted at the front. The value 0 yields none in the loop,
// so its "0" comes from the minimum of one digit; 7 with precision 3 becomes "007".
std::u16string Digits(std::uint64_t value, unsigned base, int precision)
{
    const char16_t* digitSet = u"0123456789ABCDEF";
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
    // Once the arguments run out, `none` is handed out instead and `next` stays at `count`.
    auto take = [&]() -> const FormatArgument& { return next < count ? arguments[next++] : none; };

    for (const WCHAR* p = format; *p; ++p) {
        if (*p != u'%') {
            out.push_back(*p);
            continue;
        }
        // Kept so that an unknown conversion can be copied from its percent sign on.
        const WCHAR* start = p;
        ++p;
        if (*p == u'%') {
            out.push_back(u'%');
            continue;
        }
        Conversion conversion;
        for (;; ++p) {
            if (*p == u'-') conversion.left = true;
            else if (*p == u'0') conversion.zero = true;
            else break;
        }
        while (*p >= u'0' && *p <= u'9') conversion.width = conversion.width * 10 + (*p++ - u'0');
        if (*p == u'.') {
            ++p;
            // A point without digits counts as precision 0, so "%.s" prints no text.
            conversion.precision = 0;
            while (*p >= u'0' && *p <= u'9') conversion.precision = conversion.precision * 10 + (*p++ - u'0');
        }
        // The one length modifier, of %hs; the argument's own kind tells narrow text from wide,
        // as an integer argument keeps its own type.
        if (*p == u'h') ++p;
        switch (*p) {
        case u'd': {
            // The magnitude is formed in unsigned arithmetic because negating the lowest 64-bit
            // value as a signed number would overflow.
            const std::int64_t value = take().signedValue;
            const std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                                      : static_cast<std::uint64_t>(value);
            Pad(out, Digits(magnitude, 10, conversion.precision), value < 0 ? u"-" : u"", conversion,
                conversion.precision < 0);
            break;
        }
        case u'u':
        case u'X': {
            const std::uint64_t value = take().unsignedValue;
            Pad(out, Digits(value, *p == u'u' ? 10 : 16, conversion.precision), u"", conversion,
                conversion.precision < 0);
            break;
        }
        case u'c': {
            const char16_t character = static_cast<char16_t>(take().unsignedValue);
            Pad(out, std::u16string_view(&character, 1), u"", conversion, false);
            break;
        }
        case u's': {
            const FormatArgument& argument = take();
            // An integer given to %s leaves this empty but is still used up, so later arguments
            // keep their places.
            std::u16string text;
            if (argument.kind == FormatArgument::Kind::Wide && argument.wide) text = argument.wide;
            else if (argument.kind == FormatArgument::Kind::Narrow && argument.narrow)
                text = Utf8ToUtf16(argument.narrow);
            // The cut comes before the padding: "%5.2s" of "abc" gives three spaces and "ab".
            if (conversion.precision >= 0 && text.size() > static_cast<std::size_t>(conversion.precision))
                text.resize(static_cast<std::size_t>(conversion.precision));
            Pad(out, text, u"", conversion, false);
            break;
        }
        default:
            // An unknown conversion is copied as it stands.
            out.append(start, p + (*p ? 1 : 0));
            // The format ended inside a conversion; going on would let the loop's ++p step past
            // the terminating null.
            if (!*p) return out;
            break;
        }
    }
    return out;
}
