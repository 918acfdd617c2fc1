// Text and name conversions between UTF-8 and UTF-16: names keep every byte, text is repaired.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/win/Unicode.h"

namespace {

// One name in both forms. `name` becomes part of the test's name, so it must be unique in the
// suite and made of letters and digits.
struct NameCase {
    const char* name;
    std::string bytes;
    std::u16string wide;  // what the name is on the UTF-16 side
};
// GoogleTest finds this by argument type and prints the label in place of a dump of the struct's
// bytes.
void PrintTo(const NameCase& given, std::ostream* out) { *out << given.name; }

class NameRoundTrip : public testing::TestWithParam<NameCase> {};

}  // namespace

// Takes each name to UTF-16 and back, then compares the result with the plain text conversion of
// the same bytes.
TEST_P(NameRoundTrip, KeepsEveryByteAndReadsAsTextWithReplacements)
{
    const NameCase& given = GetParam();
    EXPECT_EQ(NameBytesToUtf16(given.bytes), given.wide);
    std::string back;
    // Fatal on failure, because `back` would have nothing worth comparing.
    ASSERT_TRUE(Utf16ToNameBytes(given.wide, back));
    EXPECT_EQ(back, given.bytes);
    // One unit per byte that is not UTF-8, where the text conversion has one U+FFFD; so valid
    // UTF-8 comes out exactly as text.
    EXPECT_EQ(DisplayText(given.wide), Utf8ToUtf16(given.bytes));
    // The two conversions agree just when no byte was escaped, and an escape is an unpaired low
    // surrogate. For "caf\xE9.xml" one gives 0xDCE9 and the other U+FFFD, so both sides are false;
    // for a genuine U+FFFD both are true.
    EXPECT_EQ(IsWellFormedUtf16(given.wide), given.wide == Utf8ToUtf16(given.bytes));
}

// A byte that is not part of valid UTF-8 becomes 0xDC00 plus its value, so 0xE9 is 0xDCE9, while
// ASCII bytes stay themselves, as the 0x65 in the Shift_JIS name stays "e". Cut, overlong,
// surrogate and out-of-range sequences are escaped byte by byte. Some literals are split because a
// hex escape would otherwise take in a following letter such as "e" or "a" as another digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, NameRoundTrip,
    testing::Values(NameCase{"ascii", "plain name.xml", u"plain name.xml"},
                    NameCase{"twoByteUtf8", "caf\xC3\xA9.xml", u"caf\u00E9.xml"},
                    NameCase{"threeByteUtf8", "\xE6\x97\xA5\xE6\x9C\xAC.xml", u"\u65E5\u672C.xml"},
                    NameCase{"fourByteUtf8", "\xF0\x9F\x8C\xB3", u"\U0001F333"},
                    NameCase{"replacementCharacterItself", "\xEF\xBF\xBD", u"\uFFFD"},
                    NameCase{"latin1", "caf\xE9.xml", u"caf\xDCE9.xml"},
                    NameCase{"shiftJis", "\x83\x65\x83\x58\x83\x67.xml",
                             u"\xDC83"
                             u"e\xDC83X\xDC83g.xml"},
                    NameCase{"loneFF", "\xFF", u"\xDCFF"}, NameCase{"loneContinuation", "a\x80z", u"a\xDC80z"},
                    NameCase{"cutTwoByte", "x\xC3", u"x\xDCC3"}, NameCase{"cutThreeByte", "\xE2\x82", u"\xDCE2\xDC82"},
                    NameCase{"cutFourBeforeText",
                             "\xF0\x9F\x8C"
                             "a",
                             u"\xDCF0\xDC9F\xDC8C"
                             u"a"},
                    NameCase{"overlongSlash", "\xC0\xAF", u"\xDCC0\xDCAF"},
                    NameCase{"overlongThreeByte", "\xE0\x80\xAF", u"\xDCE0\xDC80\xDCAF"},
                    NameCase{"encodedSurrogate", "\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},
                    NameCase{"pastTheLastCodePoint", "\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},
                    NameCase{"fiveByteLead", "\xF8\x88", u"\xDCF8\xDC88"},
                    NameCase{"invalidThenValid", "\xE9\xC3\xA9", u"\xDCE9\u00E9"},
                    // The pair of U+1F333 must not take the escaped byte after it as its own.
                    NameCase{"escapeAfterAPair", "\xF0\x9F\x8C\xB3\xFF", u"\U0001F333\xDCFF"}),
    [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

namespace {

// UTF-16 that NameBytesToUtf16 could not have produced, so there are no bytes to give back.
struct RefusedCase {
    const char* name;
    std::u16string wide;
};
void PrintTo(const RefusedCase& given, std::ostream* out) { *out << given.name; }

class NameRefused : public testing::TestWithParam<RefusedCase> {};

}  // namespace

// Only the return value is checked; what `bytes` holds after a refusal is left open.
TEST_P(NameRefused, GivesNoBytesForTextThatNoNameGives)
{
    std::string bytes;
    EXPECT_FALSE(Utf16ToNameBytes(GetParam().wide, bytes));
}

// Escapes stand for bytes 0x80 to 0xFF, so the valid range is 0xDC80 to 0xDCFF and the cases
// 0xDC7F and 0xDD00 sit just outside it. A high surrogate is acceptable only as the first half of
// a pair.
INSTANTIATE_TEST_SUITE_P(Cases, NameRefused,
                         testing::Values(RefusedCase{"loneHighSurrogate", u"a\xD800.xml"},
                                         RefusedCase{"highSurrogateAtTheEnd", u"a\xDBFF"},
                                         RefusedCase{"lowSurrogateBelowTheBytes", u"\xDC7F"},
                                         RefusedCase{"lowSurrogateAboveTheBytes", u"\xDD00"},
                                         // Escapes that spell UTF-8 would be a second name for "é.xml".
                                         RefusedCase{"escapesThatSpellUtf8", u"\xDCC3\xDCA9.xml"},
                                         RefusedCase{"escapesThatSpellAPair", u"\xDCF0\xDC9F\xDC8C\xDCB3"}),
                         [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST(DisplayText, ReplacesOnlyUnpairedSurrogates)
{
    // U+1F333 is the pair 0xD83C 0xDF33, so here a lone high surrogate stands directly before a
    // pair and a lone low one directly after it. Neither may take a half of the pair, and each
    // becomes one U+FFFD.
    EXPECT_EQ(DisplayText(u"a\xDCE9"
                          u"b\xD800\U0001F333\xDFFF"),
              u"a\uFFFDb\uFFFD\U0001F333\uFFFD");
    // The escape for 0xE9 comes out as the three bytes of U+FFFD, not as 0xE9; only
    // Utf16ToNameBytes restores the byte.
    EXPECT_EQ(Utf16ToUtf8(u"caf\xDCE9"), "caf\xEF\xBF\xBD") << "text conversion stays lossy";
}
