#include "platform/win/EscapedText.h"

#include <type_traits>

#include "platform/win/Unicode.h"

namespace {

// One rule for both encodings: the characters that are escaped are all ASCII, so a UTF-8 byte
// and a UTF-16 unit are tested alike, and the runs between them go out as `appendPlain` says.
template <class Unit, class AppendPlain>
void AppendEscaped(std::basic_string_view<Unit> text, std::string& out, AppendPlain appendPlain)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto code = static_cast<std::make_unsigned_t<Unit>>(text[i]);
        if (code >= 0x20 && code != 0x7F && code != '\\') continue;
        appendPlain(text.substr(runStart, i - runStart), out);
        runStart = i + 1;
        switch (code) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            out += "\\x";
            out.push_back(kHex[code >> 4]);
            out.push_back(kHex[code & 0xF]);
            break;
        }
    }
    appendPlain(text.substr(runStart), out);
}

}  // namespace

void AppendEscapedText(std::u16string_view text, std::string& out)
{
    AppendEscaped(text, out, [](std::u16string_view run, std::string& to) { AppendUtf16AsUtf8(run, to); });
}

void AppendEscapedText(std::string_view text, std::string& out)
{
    AppendEscaped(text, out, [](std::string_view run, std::string& to) { to.append(run); });
}
