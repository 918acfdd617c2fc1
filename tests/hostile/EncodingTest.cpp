// Malformed encodings: bytes that are not the declared encoding (one the parser reads itself or
// one turned into UTF-8 first), UTF-16 surrogates without their partner, a byte order mark that
// contradicts the declaration, NUL bytes and characters that XML does not allow. Each gets the parse error with its
// exact code, line and position (in characters, 1-based), read through the whole print mode, and again with the bytes
// handed out one at a time.
#include <gtest/gtest.h>

#include "DomTestSupport.h"
#include "HostileSupport.h"
#include "platform/xmldom/DomBuilder.h"
#include "platform/xmldom/ParseErrorCodes.h"
#include "support/ChunkSweep.h"

namespace {

struct EncodingCase {
    const char* name;
    std::string bytes;
    LONG code;
    LONG line;
    LONG position;
};
void PrintTo(const EncodingCase& given, std::ostream* out) { *out << given.name; }

std::string Utf16Le(std::u16string_view text, bool byteOrderMark = true)
{
    std::string bytes = byteOrderMark ? "\xFF\xFE" : "";
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

std::string Utf16Be(std::u16string_view text)
{
    std::string bytes = "\xFE\xFF";
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit >> 8);
        bytes += static_cast<char>(unit & 0xFF);
    }
    return bytes;
}

std::string Iso2022Jp(const std::string& rest) { return "<?xml version='1.0' encoding='ISO-2022-JP'?>" + rest; }

const std::u16string kLoneHigh = std::u16string(u"<r>ab") + char16_t(0xD800) + u"c</r>";
const std::u16string kLoneLow = std::u16string(u"<r>\n ab") + char16_t(0xDC00) + u"</r>";
const std::u16string kSwapped = std::u16string(u"<r>") + char16_t(0xDC00) + char16_t(0xD800) + u"</r>";
const std::u16string kHighAtEnd = std::u16string(u"<r>x</r>") + char16_t(0xD800);
const std::u16string kLoneHighInName = std::u16string(u"<r") + char16_t(0xD800) + u"/>";

using namespace XmlParseError;

const EncodingCase kCases[] = {
    {"utf8InvalidContinuation", "<r>a\xC3\x28</r>", kInvalidToken, 1, 5},
    {"utf8Overlong", "<r>\xC0\xAF</r>", kInvalidToken, 1, 4},
    {"utf8EncodedSurrogate", "<r>ok\xED\xA0\x80</r>", kInvalidToken, 1, 6},
    {"utf8BeyondUnicode", "<r>\xF4\x90\x80\x80</r>", kInvalidToken, 1, 4},
    {"utf8StrayContinuation", "<r>\n\n  \x80</r>", kInvalidToken, 3, 3},
    {"utf8CutAtTheEnd", "<r/>\xE2\x82", kPartialCharacter, 1, 5},
    {"utf8InAnAttribute", "<r a='\xFF'/>", kInvalidToken, 1, 7},
    {"utf8InAName", "<r\xFE/>", kInvalidToken, 1, 3},
    {"utf8DeclaredButLatin1Bytes", "<?xml version='1.0' encoding='UTF-8'?><r>caf\xE9</r>", kInvalidToken, 1, 45},
    {"utf16HighSurrogateAlone", Utf16Le(kLoneHigh), kInvalidToken, 1, 6},
    {"utf16LowSurrogateAlone", Utf16Le(kLoneLow), kInvalidToken, 2, 4},
    {"utf16SurrogatesSwapped", Utf16Be(kSwapped), kInvalidToken, 1, 4},
    {"utf16HighSurrogateAtTheEnd", Utf16Le(kHighAtEnd), kPartialCharacter, 1, 9},
    {"utf16SurrogateInAName", Utf16Le(kLoneHighInName), kInvalidToken, 1, 3},
    {"utf16OddByteCount", Utf16Le(u"<r/>") + "\x20", kPartialCharacter, 1, 5},
    // The parser points at the encoding name; the component's own check of the mark at the declaration.
    {"utf8MarkDeclaresUtf16", "\xEF\xBB\xBF<?xml version='1.0' encoding='UTF-16'?><r/>", kIncorrectEncoding, 1, 1},
    {"utf8MarkDeclaresLatin1", "\xEF\xBB\xBF<?xml version='1.0' encoding='ISO-8859-1'?><r/>", kIncorrectEncoding, 1, 1},
    {"utf16MarkDeclaresUtf8", Utf16Le(u"<?xml version='1.0' encoding='UTF-8'?><r/>"), kIncorrectEncoding, 1, 31},
    {"utf16MarkDeclaresLatin1", Utf16Be(u"<?xml version='1.0' encoding='ISO-8859-1'?><r/>"), kIncorrectEncoding, 1, 31},
    {"utf16WithoutMarkDeclaresUtf8", Utf16Le(u"<?xml version='1.0' encoding='UTF-8'?><r/>", false), kIncorrectEncoding,
     1, 31},
    {"nulInContent", Bytes("<r>a\0b</r>"), kInvalidToken, 1, 5},
    // "\0<" is how UTF-16 big-endian begins: the five bytes are two characters and half of one.
    {"nulFirstReadsAsUtf16", Bytes("\0<r/>"), kPartialCharacter, 1, 1},
    {"nulInAName", Bytes("<r\0/>"), kInvalidToken, 1, 3},
    {"nulInAnAttribute", Bytes("<r a='\0'/>"), kInvalidToken, 1, 7},
    {"nulAfterTheRoot", Bytes("<r/>\n\0"), kInvalidToken, 2, 1},
    {"controlCharacter", "<r>\x01</r>", kInvalidToken, 1, 4},
    {"escapeCharacterOnLineThree", "<r>\r\n\r\n\x1B</r>", kInvalidToken, 3, 1},
    {"referenceToNul", "<r>&#0;</r>", kBadCharacterReference, 1, 4},
    {"referenceToASurrogate", "<r>&#xD800;</r>", kBadCharacterReference, 1, 4},
    {"referenceToFFFE", "<r a='&#xFFFE;'/>", kBadCharacterReference, 1, 7},
    {"referenceBeyondUnicode", "<r>&#x110000;</r>", kBadCharacterReference, 1, 4},
    {"noncharacterFFFF", "<r>\xEF\xBF\xBF</r>", kInvalidToken, 1, 4},
    {"noncharacterFFFE", "<r>\xEF\xBF\xBE</r>", kInvalidToken, 1, 4},
    {"columnsCountCharacters", "<r>\xC3\xA9\xE2\x82\xAC\x01</r>", kInvalidToken, 1, 6},
    {"unknownEncoding", "<?xml version='1.0' encoding='x-klingon'?><r/>", kUnknownEncoding, 1, 31},
    // Sets read as UTF-8 made from them: positions count characters, not bytes or escapes.
    {"iso2022jpUnknownEscape", Iso2022Jp("\n<r>\x1B$B$\"\x1B(Z</r>"), kInvalidToken, 2, 5},
    {"iso2022jpEscapesTakeNoPositions", Iso2022Jp("\n<r>\x1B$B$\"$$\x1B(B</b>"), kTagMismatch, 2, 8},
    {"iso2022jpCutInAnEscape", Iso2022Jp("<r/>\x1B$"), kPartialCharacter, 1, 49},
    {"iso2022krRowLeftEmpty", "<?xml version='1.0' encoding='ISO-2022-KR'?>\n<r>\n\x1B$)C\x0E\x2F\x21\x0F</r>",
     kInvalidToken, 3, 1},
    {"gb18030CutAtTheEnd", "<?xml version='1.0' encoding='GB18030'?><r/>\x81\x30", kPartialCharacter, 1, 45},
};

class MalformedEncoding : public testing::TestWithParam<EncodingCase> {};

}  // namespace

TEST_P(MalformedEncoding, IsRefusedAtTheRightLineAndPosition)
{
    const EncodingCase& given = GetParam();
    for (ULONG chunk : kChunkSweepWithWholeRead) {
        const LoadResult result = LoadXml(given.bytes, chunk);
        EXPECT_FALSE(result.succeeded) << "chunk " << chunk;
        EXPECT_EQ(result.code, given.code) << "chunk " << chunk << ": " << result.reason;
        EXPECT_EQ(result.line, given.line) << "chunk " << chunk << ": " << result.reason;
        EXPECT_EQ(result.position, given.position) << "chunk " << chunk << ": " << result.reason;
        EXPECT_FALSE(result.reason.empty());
    }
}

TEST_P(MalformedEncoding, ThePrintModeShowsTheSameErrorAndNoTree)
{
    const EncodingCase& given = GetParam();
    TempDir folder;
    const PrintResult result = PrintFile(folder.Write("input.xml", given.bytes));
    const LoadResult load = LoadXml(given.bytes);
    char head[80];
    std::snprintf(head, sizeof head,
                  "Error 0x%.8X on line %d, position %d\r\nReason: ", static_cast<unsigned>(given.code), given.line,
                  given.position);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, head + load.reason + "\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, MalformedEncoding, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<EncodingCase>& info) { return info.param.name; });

TEST(MalformedEncoding_Reasons, SayWhatIsWrong)
{
    EXPECT_EQ(LoadXml("<r>a\xC3\x28</r>").reason,
              "The document contains a character or markup that is not allowed here.");
    EXPECT_EQ(LoadXml("<r/>\xE2\x82").reason, "The document ends in the middle of a character.");
    EXPECT_EQ(LoadXml("\xEF\xBB\xBF<?xml version='1.0' encoding='UTF-16'?><r/>").reason,
              "The document starts with a UTF-8 byte order mark but declares the encoding 'UTF-16'.");
    EXPECT_EQ(LoadXml("<r>&#0;</r>").reason, "A character reference refers to a character that is not allowed.");
    EXPECT_EQ(LoadXml("<?xml version='1.0' encoding='x-klingon'?><r/>").reason,
              "The encoding 'x-klingon' is not supported.");
}

namespace {

// The 'a's ahead of the pair below: with the byte order mark and "<r>" they fill the first buffer
// the component hands to the parser (its first read) but for the pair's first half.
constexpr std::size_t kUnitsBefore = (kReadChunk - 10) / 2;

// UTF-16LE with a surrogate pair whose first half is the last unit of the first buffer the
// component hands to the parser.
std::string PairAcrossTheFirstBuffer(char16_t second)
{
    std::u16string text = u"<r>" + std::u16string(kUnitsBefore, u'a');
    text += char16_t(0xD800);
    text += second;
    text += u"</r>";
    return Utf16Le(text);
}

}  // namespace

TEST(MalformedEncoding_Boundaries, APairSplitBetweenTwoBuffersIsOneCharacter)
{
    for (ULONG chunk : kChunkSweepWithWholeRead) {
        const LoadResult result = LoadXml(PairAcrossTheFirstBuffer(char16_t(0xDC00)), chunk);
        ASSERT_TRUE(result.succeeded) << chunk << ": " << result.reason;
        const std::string text = TextOf(FirstChild(DocumentElement(result.document.Get()).Get()).Get());
        EXPECT_EQ(text.size(), kUnitsBefore + 4u);
        EXPECT_EQ(text.substr(text.size() - 4), "\xF0\x90\x80\x80");
    }
}

TEST(MalformedEncoding_Boundaries, AHighSurrogateEndingABufferWithoutItsPartnerIsRefusedWhereItStands)
{
    for (ULONG chunk : kChunkSweepWithWholeRead) {
        const LoadResult result = LoadXml(PairAcrossTheFirstBuffer(u'b'), chunk);
        EXPECT_FALSE(result.succeeded) << chunk;
        EXPECT_EQ(result.code, XmlParseError::kInvalidToken) << chunk << ": " << result.reason;
        EXPECT_EQ(result.line, 1) << chunk;
        EXPECT_EQ(result.position, static_cast<LONG>(3 + kUnitsBefore + 1)) << chunk;
    }
}

TEST(MalformedEncoding_Boundaries, AnUnpairedSurrogateAfterTheRootIsRefusedToo)
{
    const std::u16string text = std::u16string(u"<r/><!--") + char16_t(0xDBFF) + u"x-->";
    const LoadResult result = LoadXml(Utf16Le(text));
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.code, XmlParseError::kInvalidToken) << result.reason;
    EXPECT_EQ(result.line, 1);
    EXPECT_EQ(result.position, 9);
}
