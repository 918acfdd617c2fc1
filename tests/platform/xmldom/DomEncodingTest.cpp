// Documents in the encodings the component reads: the parser's own and those through iconv.
#include <gtest/gtest.h>

#include "DomTestSupport.h"
#include "platform/xmldom/ParseErrorCodes.h"

namespace {

struct EncodingCase {
    const char* name;
    std::string bytes;
    const char* text;  // the document element's text, UTF-8
};

std::ostream& operator<<(std::ostream& out, const EncodingCase& encoding) { return out << encoding.name; }

std::string Declared(const char* encoding, const std::string& content)
{
    return std::string("<?xml version='1.0' encoding='") + encoding + "'?><a>" + content + "</a>";
}

const EncodingCase kEncodingCases[] = {
    {"Utf8", "<a>\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80</a>", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
    {"Utf8WithByteOrderMark", "\xEF\xBB\xBF<a>\xC3\xA9</a>", "\xC3\xA9"},
    {"Utf16LittleEndianWithByteOrderMark", Bytes("\xFF\xFE<\0a\0>\0\xE9\0\x3D\xD8\x00\xDE<\0/\0a\0>\0"),
     "\xC3\xA9\xF0\x9F\x98\x80"},
    {"Utf16BigEndianWithByteOrderMark", Bytes("\xFE\xFF\0<\0a\0>\0\xE9\0<\0/\0a\0>"), "\xC3\xA9"},
    {"Utf16DeclaredWithoutByteOrderMark",
     Bytes("<\0?\0x\0m\0l\0 \0v\0e\0r\0s\0i\0o\0n\0=\0'\0001\0.\0000\0'\0 \0e\0n\0c\0o\0d\0i\0n\0g\0=\0'\0U\0T\0F\0-"
                 "\0001\0006\0'\0?\0>\0<\0a\0>\0\xE9\0<\0/\0a\0>\0"),
     "\xC3\xA9"},
    {"Iso88591", Declared("ISO-8859-1", "\xE9\xFF"), "\xC3\xA9\xC3\xBF"},
    {"UsAscii", Declared("US-ASCII", "plain"), "plain"},
    {"Windows1252", Declared("windows-1252", "\x80\x93q\x94"), "\xE2\x82\xAC\xE2\x80\x9Cq\xE2\x80\x9D"},
    {"Iso88592", Declared("ISO-8859-2", "\xB1"), "\xC4\x85"},
    {"Koi8R", Declared("KOI8-R", "\xD0\xD2\xC9"), "\xD0\xBF\xD1\x80\xD0\xB8"},
    {"ShiftJis", Declared("Shift_JIS", "\x82\xA0\x93\xFA"), "\xE3\x81\x82\xE6\x97\xA5"},
    {"EucJp", Declared("EUC-JP", "\xA4\xA2\x8F\xB0\xA1"), "\xE3\x81\x82\xE4\xB8\x82"},
    {"Gbk", Declared("GBK", "\xC4\xE3\xBA\xC3"), "\xE4\xBD\xA0\xE5\xA5\xBD"},
    {"Big5", Declared("Big5", "\xA4\xA4"), "\xE4\xB8\xAD"},
};

class DomEncoding : public testing::TestWithParam<EncodingCase> {};

TEST_P(DomEncoding, ReadsTheDocumentElementText)
{
    for (ULONG chunk : {1u, 3u, 65536u}) {
        LoadResult result = LoadXml(GetParam().bytes, chunk);
        ASSERT_TRUE(result.succeeded) << result.reason;
        EXPECT_EQ(TextOf(DocumentElement(result.document.Get()).Get()), GetParam().text) << "chunk " << chunk;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DomEncoding, testing::ValuesIn(kEncodingCases),
                         [](const testing::TestParamInfo<EncodingCase>& info) { return std::string(info.param.name); });

TEST(DomEncoding_Refused, SetsTheParserCannotTakeAreNamed)
{
    for (const char* encoding : {"UTF-32", "UTF-7", "ISO-2022-JP", "GB18030", "no-such-set"}) {
        LoadResult result = LoadXml(Declared(encoding, "x"));
        EXPECT_FALSE(result.succeeded) << encoding;
        EXPECT_EQ(result.code, XmlParseError::kUnknownEncoding) << encoding;
        EXPECT_NE(result.reason.find(std::string("'") + encoding + "'"), std::string::npos) << result.reason;
    }
}

}  // namespace
