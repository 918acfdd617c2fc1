/*
 * Checks the escaping of control characters and backslashes against a table of UTF-16 texts and
 * their expected UTF-8 output. Each row runs as its own test, first through the UTF-16 overload
 * and then, after conversion, through the UTF-8 one.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/win/EscapedText.h"
#include "platform/win/Unicode.h"

namespace {

struct EscapeCase {
    const char* name;
    // Held as a string object, not a pointer, so that a row can contain a NUL or a lone surrogate.
    std::u16string text;
    std::string escaped;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// EscapeCase.
void PrintTo(const EscapeCase& given, std::ostream* out) { *out << given.name; }

class EscapedText : public testing::TestWithParam<EscapeCase> {};

}  // namespace

// Both forms of the text give the same line, and what is appended goes after what was there.
TEST_P(EscapedText, WritesTheTextOnOneLine)
{
    const EscapeCase& c = GetParam();
    std::string fromUtf16 = ">";
    AppendEscapedText(c.text, fromUtf16);
    EXPECT_EQ(fromUtf16, ">" + c.escaped);
    // A lone surrogate has no UTF-8 form, so such a row ends here.
    if (!IsWellFormedUtf16(c.text)) return;
    std::string fromUtf8 = ">";
    AppendEscapedText(std::string_view(Utf16ToUtf8(c.text)), fromUtf8);
    EXPECT_EQ(fromUtf8, ">" + c.escaped);
}

// The names become test name suffixes: unique, with no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, EscapedText,
    testing::Values(
        EscapeCase{"Empty", u"", ""}, EscapeCase{"Plain", u"a b=\"c\"", "a b=\"c\""},
        EscapeCase{"Backslash", u"a\\b", "a\\\\b"}, EscapeCase{"LineFeedCarriageReturnTab", u"\n\r\t", "\\n\\r\\t"},
        EscapeCase{"OtherControlsInUpperCaseHex", u"\x01\x0B\x1F", "\\x01\\x0B\\x1F"},
        EscapeCase{"Nul", std::u16string(1, u'\0'), "\\x00"}, EscapeCase{"Delete", u"\x7F", "\\x7F"},
        EscapeCase{"SpaceAndAboveDeleteStay", u" ~\u0080\u00E9", " ~\xC2\x80\xC3\xA9"},
        EscapeCase{"PairOutsideTheBasicPlane", u"\U0001F333\n", "\xF0\x9F\x8C\xB3\\n"},
        EscapeCase{"EscapesBeforeAndAfterTheFirstCharacterBeyondAscii", u"a\tb\u00E9\\c\n", "a\\tb\xC3\xA9\\\\c\\n"},
        EscapeCase{"AsciiLongerThanAStretch", std::u16string(5000, u'a') + u"\t", std::string(5000, 'a') + "\\t"},
        EscapeCase{"LoneSurrogateIsReplaced", std::u16string{u'x', char16_t(0xDC00), u'\t'}, "x\xEF\xBF\xBD\\t"}),
    [](const testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });
