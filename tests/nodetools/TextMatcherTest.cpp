// The find bar's matching of one text: plain substrings, simple case folding, match case, and
// the slices that a long text is scanned in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nodetools/CaseFolding.h"
#include "nodetools/TextMatcher.h"

namespace {

struct MatchCase {
    const char* name;
    const char* needle;
    const char* text;
    bool matchCase;
    bool found;
};

class TextMatcherContains : public testing::TestWithParam<MatchCase> {};

}  // namespace

TEST_P(TextMatcherContains, AnswersAsSimpleCaseFoldingSays)
{
    const MatchCase& row = GetParam();
    CTextMatcher matcher(row.needle, row.matchCase);
    EXPECT_EQ(matcher.Contains(row.text), row.found) << row.needle << " in " << row.text;
    // Whichever code point the scan looks for first, the answer is the same.
    matcher.ChooseAnchor(row.text);
    EXPECT_EQ(matcher.Contains(row.text), row.found) << "anchored on the text's rarest";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextMatcherContains,
    testing::Values(
        MatchCase{"AsciiIgnoresCase", "HeRoN", "grey heron", false, true},
        MatchCase{"MatchCaseDoesNot", "HeRoN", "grey heron", true, false},
        MatchCase{"MatchCaseFindsExact", "heron", "grey heron", true, true},
        MatchCase{"AtTheStart", "gr", "grey", false, true}, MatchCase{"AtTheEnd", "ey", "grey", false, true},
        MatchCase{"WholeText", "grey", "GREY", false, true},
        MatchCase{"LongerThanText", "greyer", "grey", false, false},
        MatchCase{"EmptyNeedleMatchesNothing", "", "grey", false, false}, MatchCase{"EmptyText", "a", "", false, false},
        MatchCase{"RepeatedPrefix", "aab", "aaaab", false, true},
        MatchCase{"NoPatternSyntax", "a.c", "abc", false, false}, MatchCase{"DotIsPlain", "a.c", "xa.cx", false, true},
        MatchCase{"LatinAccents", "\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89", false, true},  // Été, éTÉ
        MatchCase{"AccentIsNotBareLetter", "ete", "\xC3\xA9t\xC3\xA9", false, false},
        MatchCase{"KelvinSignFoldsToK", "kelvin",
                  "\xE2\x84\xAA"
                  "elvin",
                  false, true},
        MatchCase{"LongSFoldsToS", "STONE", "\xC5\xBFtone", false, true},
        MatchCase{"LongSKeptUnderMatchCase", "stone", "\xC5\xBFtone", true, false},
        MatchCase{"FinalSigmaIsSigma", "\xCF\x83", "\xCE\xA3\xCF\x82", false, true},  // σ in Σς
        MatchCase{"CapitalSharpSIsSharpS",
                  "stra\xC3\x9F"
                  "e",
                  "STRA\xE1\xBA\x9E"
                  "E",
                  false, true},
        MatchCase{"NoFullFolding", "strasse",
                  "stra\xC3\x9F"
                  "e",
                  false, false},
        MatchCase{"DottedCapitalIIsNotI", "i", "\xC4\xB0", false, false},
        MatchCase{"Cyrillic", "\xD0\xBC\xD0\xBE\xD1\x85", "\xD0\x9C\xD0\x9E\xD0\xA5", false, true},  // мох, МОХ
        MatchCase{"FourByteCodePoints", "\xF0\x90\x90\xA8", "x\xF0\x90\x90\x80y", false, true},  // Deseret 𐐨 and 𐐀
        MatchCase{"IllFormedTextIsSkipped", "ab",
                  "\xFF"
                  "ab\xC3",
                  false, true},
        MatchCase{"NoMatchAcrossIllFormedByte", "ab",
                  "a\xFF"
                  "b",
                  false, false}),
    [](const testing::TestParamInfo<MatchCase>& info) { return std::string(info.param.name); });

TEST(TextMatcher, TheAsciiFormsAreEveryCodePointThatFoldsToThem)
{
    // The matcher lists the forms of an ASCII letter without a search of all code points.
    for (char32_t letter = 0; letter < 0x80; ++letter) {
        std::vector<char32_t> expected;
        for (char32_t codePoint = 0; codePoint <= 0x10FFFF; ++codePoint) {
            if (codePoint == 0xD800) codePoint = 0xE000;
            if (FoldCase(codePoint) == FoldCase(letter)) expected.push_back(codePoint);
        }
        EXPECT_EQ(CTextMatcher::CaseForms(letter), expected) << "U+" << std::hex << static_cast<unsigned>(letter);
    }
}

TEST(TextMatcher, FindsEachMatchWholeInsideTheGivenStart)
{
    CTextMatcher matcher("ab", false);
    std::size_t begin = 0;
    std::size_t end = 0;
    ASSERT_TRUE(matcher.Find("xxABxab", 0, begin, end));
    EXPECT_EQ(begin, 2u);
    EXPECT_EQ(end, 4u);
    ASSERT_TRUE(matcher.Find("xxABxab", 3, begin, end));
    EXPECT_EQ(begin, 5u);
    // A match that begins before `from` is not one.
    EXPECT_FALSE(matcher.Find("xxab", 3, begin, end));
    // The byte range of a match spans the forms' own lengths.
    ASSERT_TRUE(CTextMatcher("sk", false).Find("-\xC5\xBF\xE2\x84\xAA-", 0, begin, end));
    EXPECT_EQ(begin, 1u);
    EXPECT_EQ(end, 6u);
}

TEST(TextMatcher, ASliceSweepFindsWhatOneScanFinds)
{
    // Scanned in slices of 1, 2, 3, 7 and 64 bytes, every match is found once, also where one
    // lies across a seam, whichever of its code points is the anchor.
    const std::string text =
        "abAB\xC3\xA9"
        "aBc\xE2\x84\xAA"
        "ab\xC3\x89"
        "abcabcAB"
        "\xC5\xBF"
        "ab";
    for (const char* needle : {"ab", "b\xC3\xA9", "abc",
                               "\xC3\xA9"
                               "ab",
                               "ka", "sab"}) {
        CTextMatcher matcher(needle, false);
        const auto scan = [&](std::size_t slice) {
            std::vector<std::pair<std::size_t, std::size_t>> found;
            std::size_t begin = 0;
            std::size_t end = 0;
            std::size_t anchor = 0;
            for (std::size_t at = 0; at < text.size(); at += slice) {
                std::size_t from = at;
                while (matcher.FindAnchored(text, 0, from, at + slice, begin, end, anchor)) {
                    found.emplace_back(begin, end);
                    from = anchor + 1;
                }
            }
            return found;
        };
        const auto whole = scan(text.size());
        EXPECT_FALSE(whole.empty()) << needle;
        for (std::size_t slice : {1u, 2u, 3u, 7u, 64u})
            EXPECT_EQ(scan(slice), whole) << needle << " in slices of " << slice;
    }
}
