#include <gtest/gtest.h>

#include <string>

#include "platform/com/Bstr.h"
#include "platform/win/Unicode.h"

TEST(Bstr, HoldsItsLengthAndATerminatingNul)
{
    const WCHAR withNul[] = {u'a', u'\0', u'b'};
    BSTR text = SysAllocStringLen(withNul, 3);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), 3u);
    EXPECT_EQ(std::u16string(text, 3), std::u16string(withNul, 3));
    EXPECT_EQ(text[3], u'\0');
    SysFreeString(text);

    BSTR copy = SysAllocString(u"xml");
    EXPECT_EQ(SysStringLen(copy), 3u);
    SysFreeString(copy);

    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
}

TEST(Bstr, FromUtf8KeepsCharactersOutsideTheBasicPlane)
{
    BSTR text = SysAllocStringFromUtf8("\xC3\xA9\xF0\x9F\x8C\xB3");
    EXPECT_EQ(std::u16string(text, SysStringLen(text)), u"\u00E9\U0001F333");
    SysFreeString(text);
}

// The owner frees each text once: a leak or a second free shows in the sanitized build.
TEST(Bstr, OwnerFreesWhatItHoldsOnceAndHandsItOnWhenMoved)
{
    Bstr text;
    EXPECT_EQ(text.Get(), nullptr);
    EXPECT_EQ(text.View(), u"");
    *text.ReleaseAndGetAddressOf() = SysAllocString(u"first");
    *text.ReleaseAndGetAddressOf() = SysAllocString(u"second");
    EXPECT_EQ(text.View(), u"second");

    Bstr moved = std::move(text);
    EXPECT_EQ(text.Get(), nullptr);
    EXPECT_EQ(moved.View(), u"second");
    moved = std::move(moved);
    EXPECT_EQ(moved.View(), u"second") << "moving onto itself keeps the text";

    const WCHAR withNul[] = {u'a', u'\0', u'b'};
    Bstr counted(SysAllocStringLen(withNul, 3));
    EXPECT_EQ(counted.View(), std::u16string_view(withNul, 3)) << "the length is the counted one";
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
    const char16_t lone[] = {0xD800, u'a', 0};
    EXPECT_EQ(Utf16ToUtf8(lone),
              "\xEF\xBF\xBD"
              "a");
}
