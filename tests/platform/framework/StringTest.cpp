/*
 * Checks CString's formatter against a table of cases, then its conversion between UTF-8 and
 * UTF-16. Each row formats its text while the table is built, so the parameterized body only
 * compares two finished strings. The row names become test names, so they must be unique and free
 * of spaces.
 */
#include <gtest/gtest.h>

#include "platform/framework/String.h"

namespace {

struct FormatCase {
    const char* name;
    std::u16string expected;
    CString actual;
};

// Passes each argument on under its deduced type, so a row has to spell out the type its
// conversion expects, as 0xFFFFFFFFu does for %u.
CString Formatted(const WCHAR* format, auto... arguments)
{
    CString text;
    text.Format(format, arguments...);
    return text;
}

class CStringFormat : public testing::TestWithParam<FormatCase> {};

TEST_P(CStringFormat, MatchesThePrintfRules) { EXPECT_EQ(GetParam().actual.Str(), GetParam().expected); }

// Typed, since a bare nullptr would be deduced as std::nullptr_t and not as a text pointer.
const WCHAR* const kNullText = nullptr;

INSTANTIATE_TEST_SUITE_P(
    Cases, CStringFormat,
    testing::Values(FormatCase{"parseErrorMessage", u"Error 0xC00CE502 on line 3, position 17\r\nReason: Bad tag.",
                               Formatted(u"Error 0x%.8X on line %d, position %d\r\nReason: %s",
                                         static_cast<std::int32_t>(0xC00CE502), 3, 17, u"Bad tag.")},
                    FormatCase{"hexPadsToPrecision", u"0x0000002A", Formatted(u"0x%.8X", 42)},
                    FormatCase{"nullTextIsEmpty", u"[]", Formatted(u"[%s]", kNullText)},
                    FormatCase{"negativeDecimal", u"-5|  7|07|7  ", Formatted(u"%d|%3d|%02d|%-3d", -5, 7, 7, 7)},
                    FormatCase{"unsignedAndPercent", u"4294967295 100%", Formatted(u"%u %d%%", 0xFFFFFFFFu, 100)},
                    FormatCase{"narrowAndPrecision", u"ab|xyz", Formatted(u"%.2s|%hs", u"abc", "xyz")},
                    FormatCase{"missingArgumentsFormatAsZero", u"0 []", Formatted(u"%d [%s]")},
                    FormatCase{"character", u"<\u00e9>", Formatted(u"<%c>", u'\u00e9')},
                    // A conversion the formatter does not know is copied and takes no argument.
                    FormatCase{"unknownConversionsAreCopied", u"%x|%ld|%+d|5", Formatted(u"%x|%ld|%+d|%d", 5)}),
    [](const testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

}  // namespace

TEST(CString, ConvertsToAndFromUtf8)
{
    const CString text = CString::FromUtf8("caf\xC3\xA9 \xF0\x9F\x8C\xB3");
    // Counts UTF-16 units: four letters and the space make five, and the last character, outside
    // the basic plane, takes a surrogate pair.
    EXPECT_EQ(text.GetLength(), 7);
    EXPECT_EQ(text.ToUtf8(), "caf\xC3\xA9 \xF0\x9F\x8C\xB3");
    EXPECT_TRUE(CString(static_cast<const WCHAR*>(nullptr)).IsEmpty());
}
