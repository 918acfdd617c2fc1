/*
 * Checks the length-counted UTF-16 strings, the reuse of their freed blocks, the conversions from
 * and to UTF-8, and the owning wrapper Bstr. A raw BSTR made here is freed by hand with
 * SysFreeString, while a Bstr frees what it holds when it goes. Two tables of cases drive the
 * parameterized tests: one goes through SysAllocStringFromUtf8 into an allocated string, the other
 * through Utf8ToUtf16 without one. A row's name becomes the last part of its test's name.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/Bstr.h"
#include "platform/win/Unicode.h"

TEST(Bstr, HoldsItsLengthAndATerminatingNul)
{
    // The NUL in the middle would end the text for a function that looks for its end, so a length
    // of 3 shows that the count given at allocation is the one kept.
    const WCHAR withNul[] = {u'a', u'\0', u'b'};
    BSTR text = SysAllocStringLen(withNul, 3);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), 3u);
    EXPECT_EQ(std::u16string(text, 3), std::u16string(withNul, 3));
    // The source array has no fourth element, so this terminator can only come from the allocation
    // itself.
    EXPECT_EQ(text[3], u'\0');
    SysFreeString(text);

    // Without a length the source is read up to its NUL, and the terminator is not counted: 3 for
    // "xml".
    BSTR copy = SysAllocString(u"xml");
    EXPECT_EQ(SysStringLen(copy), 3u);
    SysFreeString(copy);

    // A null source gives null, not an empty string. Null has length 0 and may be freed, so a
    // caller need not test for it first.
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
}

TEST(Bstr, FromUtf8KeepsCharactersOutsideTheBasicPlane)
{
    // The two bytes of U+00E9 become one unit and the four bytes of U+1F333 a surrogate pair, so 6
    // bytes come out as 3 units.
    BSTR text = SysAllocStringFromUtf8("\xC3\xA9\xF0\x9F\x8C\xB3");
    EXPECT_EQ(std::u16string(text, SysStringLen(text)), u"\u00E9\U0001F333");
    SysFreeString(text);
}

// Strings of every length around the sizes whose blocks are kept for reuse, made and freed in
// turn and in bursts: a block kept from one string must never come back too small for the next,
// nor change a string that is still held.
TEST(Bstr, BlocksKeptForReuseFitEveryLengthAndLeaveHeldStringsAlone)
{
    // The letters depend on the position and the seed, so what an earlier round left in a block
    // does not pass for this round's text. Length 3 gives "abc" for seed 0 and "bcd" for seed 1.
    const auto textOf = [](std::size_t length, std::size_t seed) {
        std::u16string text(length, u' ');
        for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char16_t>(u'a' + (seed + i) % 26);
        return text;
    };
    // The second member is an independent copy of the text, to compare the held string with later.
    std::vector<std::pair<BSTR, std::u16string>> held;
    for (std::size_t round = 0; round < 3; ++round) {
        for (std::size_t length = 0; length <= 70; ++length) {
            const std::u16string text = textOf(length, round);
            BSTR made = SysAllocStringLen(text.data(), static_cast<UINT>(length));
            ASSERT_NE(made, nullptr);
            held.emplace_back(made, text);
            // Every third one goes at once, so that the lists fill and empty in between.
            if (length % 3 == round) {
                // The remainder moves with the round: lengths 0, 3, 6 go at once in round 0, and
                // 1, 4, 7 in round 1.
                SysFreeString(held.back().first);
                held.pop_back();
            }
        }
        // This looks at strings of earlier rounds too. A block handed out while it was still held
        // would show here as changed letters in the older string.
        for (const auto& [made, text] : held) {
            ASSERT_EQ(SysStringLen(made), text.size());
            EXPECT_EQ(std::u16string_view(made, SysStringLen(made)), text);
            EXPECT_EQ(made[text.size()], u'\0');
        }
        // Half go back, from the middle, before the next round asks for more.
        const auto middle = held.begin() + static_cast<std::ptrdiff_t>(held.size() / 4);
        // After round 0, 47 strings are held (71 made, 24 freed at once). Entries 11 to 33 go back
        // and 24 stay for the next round.
        const auto end = middle + static_cast<std::ptrdiff_t>(held.size() / 2);
        // The pairs hold plain pointers, so erasing them frees nothing: the strings must be freed
        // first.
        for (auto it = middle; it != end; ++it) SysFreeString(it->first);
        held.erase(middle, end);
    }
    for (const auto& entry : held) SysFreeString(entry.first);
}

// The texts are owned strings, so that a row can build one, as LongAscii does with its 300
// letters.
struct FromUtf8Case {
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

// GoogleTest calls this to print a row, which otherwise would show as the bytes of the struct.
void PrintTo(const FromUtf8Case& row, std::ostream* out) { *out << row.name; }

class BstrFromUtf8 : public testing::TestWithParam<FromUtf8Case> {};

// ASCII is widened as it is read; the first other byte, wherever it stands, hands the whole text
// to the decoder.
TEST_P(BstrFromUtf8, HoldsTheUtf16FormOfTheText)
{
    BSTR text = SysAllocStringFromUtf8(GetParam().utf8);
    // This holds for the Empty row as well: it gets a real string of length 0 with its terminator,
    // not null.
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text, SysStringLen(text)), GetParam().utf16);
    EXPECT_EQ(text[SysStringLen(text)], u'\0');
    SysFreeString(text);
}

// The first byte that is not ASCII comes after 0, 3 and 2 letters in the three "Other" rows. The
// three bytes of the euro sign become one unit, and the lead byte cut off at the end becomes one
// U+FFFD.
INSTANTIATE_TEST_SUITE_P(Cases, BstrFromUtf8,
                         testing::Values(FromUtf8Case{"Empty", "", u""}, FromUtf8Case{"Ascii", "version", u"version"},
                                         FromUtf8Case{"LeadingOther", "\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
                                         FromUtf8Case{"TrailingOther", "caf\xC3\xA9", u"caf\u00E9"},
                                         FromUtf8Case{"OtherInTheMiddle",
                                                      "ab\xE2\x82\xAC"
                                                      "cd",
                                                      u"ab\u20ACcd"},
                                         FromUtf8Case{"MalformedTail", "ab\xC3", u"ab\uFFFD"},
                                         FromUtf8Case{"LongAscii", std::string(300, 'x'), std::u16string(300, u'x')}),
                         [](const testing::TestParamInfo<FromUtf8Case>& info) { return std::string(info.param.name); });

// The owner frees each text once: a leak or a second free shows in the sanitized build.
TEST(Bstr, OwnerFreesWhatItHoldsOnceAndHandsItOnWhenMoved)
{
    // An owner of nothing gives null from Get but an empty view from View.
    Bstr text;
    EXPECT_EQ(text.Get(), nullptr);
    EXPECT_EQ(text.View(), u"");
    *text.ReleaseAndGetAddressOf() = SysAllocString(u"first");
    *text.ReleaseAndGetAddressOf() = SysAllocString(u"second");
    // Writing through a BSTR* frees nothing by itself, so the second ReleaseAndGetAddressOf has to
    // free "first" before it gives the address out.
    EXPECT_EQ(text.View(), u"second");

    Bstr moved = std::move(text);
    EXPECT_EQ(text.Get(), nullptr);
    EXPECT_EQ(moved.View(), u"second");
    // An assignment that frees its own text before it takes the other's would lose the text here.
    moved = std::move(moved);
    EXPECT_EQ(moved.View(), u"second") << "moving onto itself keeps the text";

    const WCHAR withNul[] = {u'a', u'\0', u'b'};
    Bstr counted(SysAllocStringLen(withNul, 3));
    EXPECT_EQ(counted.View(), std::u16string_view(withNul, 3)) << "the length is the counted one";
    // Detach passes the duty to free to the caller and leaves the owner null, so that its
    // destructor does not free the text again.
    BSTR detached = counted.Detach();
    EXPECT_EQ(counted.Get(), nullptr);
    SysFreeString(detached);
}

struct Utf8Case {
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

class Utf8Decoding : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Decoding, DecodesOrReplacesWithU_FFFD) { EXPECT_EQ(Utf8ToUtf16(GetParam().utf8), GetParam().utf16); }

// In the three malformed rows each byte gives its own U+FFFD: two for E2 82, two for C0 AF and
// three for ED A0 80.
INSTANTIATE_TEST_SUITE_P(Cases, Utf8Decoding,
                         testing::Values(Utf8Case{"ascii", "abc", u"abc"}, Utf8Case{"twoByte", "\xC3\xA9", u"\u00E9"},
                                         Utf8Case{"fourByte", "\xF0\x9F\x8C\xB3", u"\U0001F333"},
                                         Utf8Case{"truncated", "a\xE2\x82", u"a\uFFFD\uFFFD"},
                                         Utf8Case{"overlong", "\xC0\xAF", u"\uFFFD\uFFFD"},
                                         Utf8Case{"surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"}),
                         [](const testing::TestParamInfo<Utf8Case>& info) { return info.param.name; });

TEST(Utf16Encoding, EncodesPairsAndReplacesLoneSurrogates)
{
    EXPECT_EQ(Utf16ToUtf8(u"\U0001F333x"), "\xF0\x9F\x8C\xB3x");
    // The high surrogate is followed by a letter, not by a low surrogate. It alone is replaced, by
    // the three bytes of U+FFFD, and the letter is kept.
    const char16_t lone[] = {0xD800, u'a', 0};
    EXPECT_EQ(Utf16ToUtf8(lone),
              "\xEF\xBF\xBD"
              "a");
}
