/*
 * Converts both ways between UTF-8 and UTF-16, for plain text and for file names. Both kinds of
 * input are decoded by one strict UTF-8 decoder, whose caller chooses the unit that stands for a
 * bad byte: U+FFFD for text, a reversible escape for names. The way back differs: text replaces
 * lone surrogates, while names turn escapes into bytes and refuse other lone surrogates. No state
 * is kept between calls, so a sequence or surrogate pair split over two calls is not joined.
 */
#include "platform/win/Unicode.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;
// An escaped byte b of a name is the unit kByteEscape + b; only bytes 0x80 to 0xFF are ever escaped.
constexpr char16_t kByteEscape = 0xDC00;

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
bool IsEscapedByte(char16_t unit) { return unit >= kByteEscape + 0x80 && unit <= kByteEscape + 0xFF; }

// Expects a code up to 0x10FFFF that is no surrogate, which DecodeUtf8 has checked. U+1F600 leaves
// 0xF600 after the subtraction, whose upper bits 0x3D and lower ten bits 0x200 give D83D DE00.
void AppendCodePoint(char32_t code, std::u16string& out)
{
    if (code < 0x10000) {
        out.push_back(static_cast<char16_t>(code));
    } else {
        code -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    }
}

// Does not test for surrogates, so callers must pair, replace or refuse them first. U+20AC takes
// the three-byte form, E2 82 AC.
void AppendUtf8(char32_t code, std::string& out)
{
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// Decodes UTF-8, one byte at a time past anything invalid; `invalid` gives the unit for such a byte.
template <class InvalidByte>
void DecodeUtf8(std::string_view text, std::u16string& out, InvalidByte invalid)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        // Length stays 0 for a byte that cannot start a sequence (0x80 to 0xBF, 0xF8 and up).
        // `minimum` is the smallest code that needs the length, so that overlong forms such as C0
        // 80 are refused.
        int length = 0;
        char32_t code = 0;
        char32_t minimum = 0;
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            code = lead & 0x1F;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            code = lead & 0x0F;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            code = lead & 0x07;
            minimum = 0x10000;
        }
        // The size test comes before the loop, which therefore never reads past the end of a
        // truncated sequence.
        bool valid = length != 0 && i + length <= size;
        for (int k = 1; valid && k < length; ++k) {
            const unsigned char next = bytes[i + k];
            if ((next & 0xC0) != 0x80) valid = false;
            else code = (code << 6) | (next & 0x3F);
        }
        if (valid && (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))) valid = false;
        if (valid) {
            AppendCodePoint(code, out);
            i += length;
        } else {
            // Only the lead byte is given up; the bytes after it are tried again as leads. E2 82
            // 41 gives two invalid units and then "A".
            out.push_back(invalid(lead));
            ++i;
        }
    }
}

}  // namespace

void AppendUtf8AsUtf16(std::string_view text, std::u16string& out)
{
    DecodeUtf8(text, out, [](unsigned char) { return static_cast<char16_t>(kReplacement); });
}

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    // Enough for any input: no sequence gives more units than it has bytes.
    out.reserve(text.size());
    AppendUtf8AsUtf16(text, out);
    return out;
}

void AppendUtf16AsUtf8(std::u16string_view text, std::string& out)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A run of ASCII, what most labels are, goes out in one step, a byte a unit.
        if (text[i] < 0x80) {
            std::size_t end = i + 1;
            while (end < text.size() && text[end] < 0x80) ++end;
            const std::size_t at = out.size();
            out.resize(at + (end - i));
            for (char* to = out.data() + at; i < end; ++i) *to++ = static_cast<char>(text[i]);
            // Without this, a text ending in ASCII would be read past its end below.
            if (i == text.size()) break;
        }
        char32_t code = text[i];
        if (IsHighSurrogate(code) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (IsHighSurrogate(code) || IsLowSurrogate(code)) {
            code = kReplacement;
        }
        AppendUtf8(code, out);
    }
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    AppendUtf16AsUtf8(text, out);
    return out;
}

std::u16string NameBytesToUtf16(std::string_view name)
{
    std::u16string out;
    out.reserve(name.size());
    // The decoder passes only bytes from 0x80 up, so 0xE9 becomes U+DCE9 and no escape falls below
    // U+DC80.
    DecodeUtf8(name, out, [](unsigned char byte) { return static_cast<char16_t>(kByteEscape + byte); });
    return out;
}

bool Utf16ToNameBytes(std::u16string_view text, std::string& name)
{
    name.clear();
    name.reserve(text.size());
    bool escaped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        // Pairs must be tested before escapes, since U+DC80 to U+DCFF are low surrogates too: D83D
        // DC80 is U+1F480, not an escaped 0x80.
        if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            AppendUtf8(0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00), name);
            ++i;
        } else if (IsEscapedByte(unit)) {
            name.push_back(static_cast<char>(unit - kByteEscape));
            escaped = true;
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            return false;
        } else {
            AppendUtf8(unit, name);
        }
    }
    // Escaped bytes that form UTF-8 with their neighbours would give a second spelling of another
    // name; only the spelling that the bytes read back as is taken.
    return !escaped || NameBytesToUtf16(name) == text;
}

bool IsWellFormedUtf16(std::u16string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) ++i;
        else if (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i])) return false;
    }
    return true;
}

std::u16string DisplayText(std::u16string_view text)
{
    std::u16string shown(text);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // Stepping over the low half keeps it from being taken for an unpaired one on the next
        // turn.
        if (IsHighSurrogate(shown[i]) && i + 1 < shown.size() && IsLowSurrogate(shown[i + 1])) ++i;
        else if (IsHighSurrogate(shown[i]) || IsLowSurrogate(shown[i])) shown[i] = static_cast<char16_t>(kReplacement);
    }
    return shown;
}
