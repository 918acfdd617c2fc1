#include "platform/win/EscapedText.h"

#include <algorithm>
#include <type_traits>

#include "platform/win/Unicode.h"

namespace {

// Whether an ASCII code goes out as it is.
bool IsPlain(unsigned code) { return code >= 0x20 && code != 0x7F && code != '\\'; }

// Writes the escape for an ASCII code that is not plain at `to`, at most 4 bytes, and returns
// the end.
char* WriteEscape(unsigned code, char* to)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    *to++ = '\\';
    switch (code) {
    case '\\': *to++ = '\\'; break;
    case '\n': *to++ = 'n'; break;
    case '\r': *to++ = 'r'; break;
    case '\t': *to++ = 't'; break;
    default:
        *to++ = 'x';
        *to++ = kHex[code >> 4];
        *to++ = kHex[code & 0xF];
        break;
    }
    return to;
}
constexpr std::size_t kLongestEscape = 4;

// One rule for both encodings: the characters that are escaped are all ASCII, so a UTF-8 byte
// and a UTF-16 unit are tested alike, and the runs between them go out as `appendPlain` says.
template <class Unit, class AppendPlain>
void AppendEscaped(std::basic_string_view<Unit> text, std::string& out, AppendPlain appendPlain)
{
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto code = static_cast<std::make_unsigned_t<Unit>>(text[i]);
        if (code >= 0x80 || IsPlain(code)) continue;
        appendPlain(text.substr(runStart, i - runStart), out);
        runStart = i + 1;
        char escape[kLongestEscape];
        out.append(escape, WriteEscape(code, escape));
    }
    appendPlain(text.substr(runStart), out);
}

}  // namespace

void AppendEscapedText(std::u16string_view text, std::string& out)
{
    // Labels are mostly ASCII: while they are, each unit is written in place, into room made for
    // the longest form of a stretch of units at a time (so that a long text takes no more than a
    // little extra), and what is not used is cut off. From the first other unit on, the rest goes
    // the general way, through the UTF-8 encoder.
    constexpr std::size_t kStretch = 4096;
    std::size_t i = 0;
    while (i < text.size() && text[i] < 0x80) {
        const std::size_t end = std::min(text.size(), i + kStretch);
        const std::size_t at = out.size();
        out.resize(at + kLongestEscape * (end - i));
        char* const start = out.data() + at;
        char* to = start;
        for (; i < end && text[i] < 0x80; ++i) {
            const unsigned code = text[i];
            if (IsPlain(code)) *to++ = static_cast<char>(code);
            else to = WriteEscape(code, to);
        }
        out.resize(at + static_cast<std::size_t>(to - start));
    }
    if (i == text.size()) return;
    AppendEscaped(text.substr(i), out, [](std::u16string_view run, std::string& to) { AppendUtf16AsUtf8(run, to); });
}

void AppendEscapedText(std::string_view text, std::string& out)
{
    AppendEscaped(text, out, [](std::string_view run, std::string& to) { to.append(run); });
}
