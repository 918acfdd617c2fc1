// Documents in the encodings the component reads: the parser's own, those described to it
// through iconv, those turned into UTF-8 before it sees them, and the labels that stand for them.
#include <gtest/gtest.h>

#include <iconv.h>

#include <cstdio>
#include <string_view>

#include "DomTestSupport.h"
#include "platform/xmldom/DomBuilder.h"
#include "platform/xmldom/DomDump.h"
#include "platform/xmldom/ParseErrorCodes.h"
#include "support/ChunkSweep.h"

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

// `utf8` written in `set` by iconv in one piece, so that a set with shift states is back in its
// initial state at the end.
std::string Encoded(const char* set, std::string_view utf8)
{
    iconv_t handle = iconv_open(set, "UTF-8");
    if (handle == reinterpret_cast<iconv_t>(-1)) {
        ADD_FAILURE() << "iconv does not write " << set;
        return {};
    }
    std::string input(utf8);
    std::string output(input.size() * 4 + 16, '\0');
    char* in = input.data();
    std::size_t inLeft = input.size();
    char* out = output.data();
    std::size_t outLeft = output.size();
    const bool whole = iconv(handle, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1) &&
                       iconv(handle, nullptr, nullptr, &out, &outLeft) != static_cast<std::size_t>(-1);
    iconv_close(handle);
    EXPECT_TRUE(whole) << "iconv cannot write the text in " << set;
    output.resize(output.size() - outLeft);
    return output;
}

// What a load shows: the whole tree, or the error's code, line and position.
std::string Outcome(const std::string& bytes, ULONG chunk)
{
    LoadResult result = LoadXml(bytes, chunk);
    if (result.succeeded) return DumpDomTree(result.document.Get());
    char text[64];
    std::snprintf(text, sizeof(text), "error 0x%.8X at %d:%d", static_cast<unsigned>(result.code), result.line,
                  result.position);
    return text;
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
    // Bytes below 0x80 that stand for letters, and above it for ASCII punctuation.
    {"Iso646De", Declared("ISO646-DE", "[|}"), "\xC3\x84\xC3\xB6\xC3\xBC"},
    {"Armscii8", Declared("ARMSCII-8", "\xB2\xA5\xA4\xA9"), "\xD4\xB1()."},
    // The web's labels of a set it reads as a superset: a sequence that only the superset
    // defines, then one that both define (and for Shift_JIS 0x5C, which the label's own table
    // defines as the yen sign and windows-31j as the backslash: the label's own meaning stays).
    {"Tis620ReadsWindows874", Declared("tis-620", "\x93\xA1\x94"), "\xE2\x80\x9C\xE0\xB8\x81\xE2\x80\x9D"},
    {"ShiftJisReadsWindows31j", Declared("shift_jis", "\x87\x40\x82\xA0\x5C"), "\xE2\x91\xA0\xE3\x81\x82\xC2\xA5"},
    {"EucKrReadsWindows949", Declared("euc-kr", "\xA1\x41\xB0\xA1"), "\xEC\xA2\xA5\xEA\xB0\x80"},
    {"Gb2312ReadsGbk", Declared("gb2312", "\x81\x40\xC4\xE3"), "\xE4\xB8\x82\xE4\xBD\xA0"},
    // Big5-HKSCS: a character outside the BMP and one sequence of two characters.
    {"Big5ReadsBig5Hkscs", Declared("big5", "\x88\x45\x88\x62\xA4\xA4"),
     "\xF0\xA0\x84\x8C\xC3\x8A\xCC\x84\xE4\xB8\xAD"},
    // glibc's ISO-8859-11 defines 0x80 to 0x9F as the C1 controls, which windows-874 does not
    // keep: the label's own meaning stays.
    {"Iso885911KeepsItsOwnControls", Declared("iso-8859-11", "\xA1\x93"), "\xE0\xB8\x81\xC2\x93"},
    // A label of the web's that iconv does not know reads as the superset.
    {"KsC56011987ReadsWindows949", Declared("ks_c_5601-1987", "\x81\x41\xB0\xA1"), "\xEA\xB0\x82\xEA\xB0\x80"},
};

class DomEncoding : public testing::TestWithParam<EncodingCase> {};

TEST_P(DomEncoding, ReadsTheDocumentElementText)
{
    for (ULONG chunk : kChunkSweep) {
        LoadResult result = LoadXml(GetParam().bytes, chunk);
        ASSERT_TRUE(result.succeeded) << result.reason;
        EXPECT_EQ(TextOf(DocumentElement(result.document.Get()).Get()), GetParam().text) << "chunk " << chunk;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DomEncoding, testing::ValuesIn(kEncodingCases),
                         [](const testing::TestParamInfo<EncodingCase>& info) { return std::string(info.param.name); });

// Sets that iconv reads but that cannot be described to the parser, and sets whose converters
// hold a character back: the same text in UTF-8 gives the same tree.
struct IconvCase {
    const char* name;
    const char* set;
    const char* text;              // UTF-8, written in the set by iconv
    const char* readAs = nullptr;  // the text as the document gives it, when that is not `text`
};

std::ostream& operator<<(std::ostream& out, const IconvCase& encoding) { return out << encoding.name; }

std::string Declaration(const char* set) { return std::string("<?xml version='1.0' encoding='") + set + "'?>\n"; }

// The text in an attribute, in content over two lines, in an element, a comment, a CDATA section
// and a processing instruction.
std::string Body(std::string_view text)
{
    const std::string t(text);
    return "<r a='" + t + "'>\n" + t + "\n<e>" + t + "</e><!--" + t + "--><![CDATA[" + t + "]]><?p " + t + "?></r>\n";
}

const IconvCase kIconvCases[] = {
    {"Iso2022Jp", "ISO-2022-JP",
     "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88"},
    // Japanese, Greek, Korean and Latin-1 in one text, with single shifts for the last.
    {"Iso2022Jp2", "ISO-2022-JP-2",
     "\xE6\x97\xA5\xE6\x9C\xAC \xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC "
     "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 \xC3\xA9"},
    {"Iso2022Jp3", "ISO-2022-JP-3", "\xE6\x97\xA5\xE6\x9C\xAC \xE3\x90\x82"},
    // The announcer ESC $ ) C comes after the declaration, where the text starts.
    {"Iso2022Kr", "ISO-2022-KR", "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4"},
    {"Iso2022Cn", "ISO-2022-CN", "\xE4\xB8\xAD\xE6\x96\x87 \xE6\xB1\x89\xE5\xAD\x97"},
    {"Iso2022CnExt", "ISO-2022-CN-EXT", "\xE4\xB8\xAD\xE6\x96\x87 \xE6\xB1\x89\xE5\xAD\x97"},
    // Sequences of two and of four bytes.
    {"Gb18030", "GB18030", "\xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80 \xE2\x82\xAC"},
    // Letters with points: every letter is held back in case a mark follows.
    {"Windows1255", "windows-1255", "\xD7\xA9\xD6\xB8\xD7\x81\xD7\x9C\xD7\x95\xD6\xB9\xD7\x9D"},
    // The tone mark stays a character of its own after the letter, as the web reads it.
    {"Windows1258", "windows-1258", "Vi\xE1\xBB\x87t", "Vi\xC3\xAA\xCC\xA3t"},
    {"Tcvn", "TCVN5712-1", "Ti\xE1\xBA\xBFng Vi\xE1\xBB\x87t"},
    // A sequence of two characters and a character outside the BMP.
    {"Big5Hkscs", "BIG5-HKSCS", "\xC3\x8A\xCC\x84 \xE4\xB8\xAD \xF0\xA0\x84\x8C"},
    // A vowel sign written before its consonant comes after it.
    {"Tscii", "TSCII", "\xE0\xAE\xA4\xE0\xAE\xAE\xE0\xAE\xBF\xE0\xAE\xB4\xE0\xAF\x8D \xE0\xAE\x95\xE0\xAF\x8A"},
    // A kana with the combining semi-voiced mark, one sequence of two characters.
    {"ShiftJisX0213", "SHIFT_JISX0213", "\xE3\x81\x8B\xE3\x82\x9A \xF0\xA0\x80\x8B"},
};

class DomIconvEncoding : public testing::TestWithParam<IconvCase> {};

TEST_P(DomIconvEncoding, ReadsTheTreeOfTheSameTextInUtf8)
{
    const IconvCase& encoding = GetParam();
    const std::string expected =
        DumpXml(Declaration("UTF-8") + Body(encoding.readAs ? encoding.readAs : encoding.text));
    ASSERT_EQ(expected.rfind("load failed", 0), std::string::npos) << expected;
    const std::string bytes = Declaration(encoding.set) + Encoded(encoding.set, Body(encoding.text));
    for (ULONG chunk : kChunkSweep) EXPECT_EQ(DumpXml(bytes, chunk), expected) << "chunk " << chunk;
}

INSTANTIATE_TEST_SUITE_P(Cases, DomIconvEncoding, testing::ValuesIn(kIconvCases),
                         [](const testing::TestParamInfo<IconvCase>& info) { return std::string(info.param.name); });

// Another label of one of the parser's own sets reads as that set's own name does, whatever the
// document: with text, with an error, with a byte that may not be of the set, with a byte order
// mark, and in the other width (an 8-bit set in UTF-16 and the reverse). The declaration ends its
// line, so that the label's length moves no position but those in the declaration.
struct AliasCase {
    const char* name;
    const char* alias;
    const char* canonical;
    const char* form;  // the set the document's bytes are in
    const char* text;  // UTF-8
};

std::ostream& operator<<(std::ostream& out, const AliasCase& alias) { return out << alias.name; }

const AliasCase kAliasCases[] = {
    {"Utf8", "utf8", "UTF-8", "UTF-8", "\xC3\xA9\xF0\x9F\x98\x80"},
    {"Utf8UpperCase", "UTF8", "UTF-8", "UTF-8", "\xC3\xA9\xF0\x9F\x98\x80"},
    {"Unicode11Utf8", "unicode-1-1-utf-8", "UTF-8", "UTF-8", "\xF0\x9F\x98\x80"},
    {"Latin1", "latin1", "ISO-8859-1", "ISO-8859-1", "\xC3\xA9\xC3\xBF"},
    {"Ascii", "ascii", "US-ASCII", "US-ASCII", "plain"},
    {"Ucs2", "ucs-2", "UTF-16", "UTF-16LE", "\xC3\xA9\xF0\x9F\x98\x80"},
    {"Ucs2BigEndian", "UCS-2BE", "UTF-16BE", "UTF-16BE", "\xC3\xA9"},
    {"UnicodeLittle", "UNICODELITTLE", "UTF-16LE", "UTF-16LE", "\xC3\xA9"},
    {"Utf16", "UTF16", "UTF-16", "UTF-16BE", "\xC3\xA9"},
};

class DomEncodingAlias : public testing::TestWithParam<AliasCase> {};

TEST_P(DomEncodingAlias, ReadsAsItsCanonicalName)
{
    const AliasCase& alias = GetParam();
    const std::string text = alias.text;
    const bool utf16 = std::string_view(alias.form).substr(0, 6) == "UTF-16";
    for (const char* form : {alias.form, utf16 ? "UTF-8" : "UTF-16LE"}) {
        const bool wide = std::string_view(form).substr(0, 6) == "UTF-16";
        for (const std::string& body : {"<r a='" + text + "'>" + text + "</r>", "<r>\n" + text + "<b></c></r>"}) {
            for (const char* tail : {"", "\xFF"}) {
                for (bool mark : {false, true}) {
                    const auto document = [&](const char* label) {
                        const std::string utf8 = Declaration(label) + body;
                        std::string bytes = wide && mark ? Encoded(form, "\xEF\xBB\xBF" + utf8) : Encoded(form, utf8);
                        if (!wide && mark) bytes = "\xEF\xBB\xBF" + bytes;
                        return bytes + tail;
                    };
                    const std::string expected = Outcome(document(alias.canonical), 65536);
                    for (ULONG chunk : kChunkSweep)
                        EXPECT_EQ(Outcome(document(alias.alias), chunk), expected)
                            << form << (mark ? " with a byte order mark" : "") << ", body " << body << tail
                            << ", chunk " << chunk;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DomEncodingAlias, testing::ValuesIn(kAliasCases),
                         [](const testing::TestParamInfo<AliasCase>& info) { return std::string(info.param.name); });

// A set that is not read is named, and the reason says why when iconv knows it.
struct RefusalCase {
    const char* name;
    const char* set;
    const char* reason;
};

std::ostream& operator<<(std::ostream& out, const RefusalCase& refusal) { return out << refusal.name; }

const RefusalCase kRefusalCases[] = {
    {"Utf7", "UTF-7", "The encoding 'UTF-7' is not supported: its escapes can hide markup."},
    {"Utf7Imap", "UTF-7-IMAP", "The encoding 'UTF-7-IMAP' is not supported: its escapes can hide markup."},
    {"Utf32", "UTF-32", "The encoding 'UTF-32' is not supported: it does not write the XML declaration as ASCII does."},
    {"Ebcdic", "IBM037",
     "The encoding 'IBM037' is not supported: it does not write the XML declaration as ASCII does."},
    {"Unknown", "no-such-set", "The encoding 'no-such-set' is not supported."},
};

class DomEncodingRefused : public testing::TestWithParam<RefusalCase> {};

TEST_P(DomEncodingRefused, NamesTheSetAndWhy)
{
    const RefusalCase& refusal = GetParam();
    // "+ADw-" is '<' in UTF-7: an element the bytes do not show.
    LoadResult result = LoadXml(Declared(refusal.set, "+ADw-b/+AD4-"));
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.code, XmlParseError::kUnknownEncoding);
    EXPECT_EQ(result.line, 1);
    EXPECT_EQ(result.position, 31);
    EXPECT_EQ(result.reason, refusal.reason);
}

INSTANTIATE_TEST_SUITE_P(Cases, DomEncodingRefused, testing::ValuesIn(kRefusalCases),
                         [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// The first buffer the component hands to the parser holds its first read of the stream.
constexpr std::size_t kFirstBuffer = kReadChunk;

// ISO-2022-JP whose first shift to JIS X 0208 starts `before` bytes ahead of the end of the first
// buffer, followed by enough two-byte characters to fill more than two buffers more.
std::string JisAcrossTheFirstBuffer(std::size_t before, std::string* text)
{
    std::string bytes = Declaration("ISO-2022-JP") + "<r>";
    const std::size_t ascii = kFirstBuffer - before - bytes.size();
    bytes += std::string(ascii, 'a');
    *text = std::string(ascii, 'a');
    std::string japanese;
    for (int i = 0; i < 200000; ++i) japanese += "\xE6\x97\xA5\xE6\x9C\xAC";  // two characters
    bytes += Encoded("ISO-2022-JP", japanese) + "</r>";
    *text += japanese;
    return bytes;
}

TEST(DomEncoding_Boundaries, ACharacterOrEscapeCutByTheFirstBufferIsReadWhole)
{
    // Cut after ESC, after ESC $, after the whole escape and after the first byte of a character.
    for (std::size_t before : {1u, 2u, 3u, 4u}) {
        std::string text;
        const std::string bytes = JisAcrossTheFirstBuffer(before, &text);
        for (ULONG chunk : kChunkSweepWithWholeRead) {
            LoadResult result = LoadXml(bytes, chunk);
            ASSERT_TRUE(result.succeeded) << before << ", chunk " << chunk << ": " << result.reason;
            EXPECT_TRUE(TextOf(DocumentElement(result.document.Get()).Get()) == text) << before << ", chunk " << chunk;
        }
    }
}

TEST(DomEncoding_Boundaries, AnErrorPastTheFirstBufferIsReportedWhereItStands)
{
    std::string text;
    std::string bytes = JisAcrossTheFirstBuffer(3, &text);
    // A line break and then a character of a row that JIS X 0208 leaves empty, in the middle of
    // the Japanese text.
    const std::size_t at = bytes.find("\x1B(B</r>") - 2 * 100000;
    bytes.insert(at, "\x1B(B\n\x1B$B\x2F\x21");
    LoadResult result = LoadXml(bytes);
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.code, XmlParseError::kInvalidToken) << result.reason;
    EXPECT_EQ(result.line, 3);
    EXPECT_EQ(result.position, 1);
}

TEST(DomEncoding_Boundaries, ASetReadAgainNeedsTheDeclarationInTheFirstBuffer)
{
    const std::string bytes = "<?xml version='1.0'" + std::string(kFirstBuffer, ' ') + "encoding='ISO-2022-JP'?><r/>";
    LoadResult result = LoadXml(bytes);
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.code, XmlParseError::kUnknownEncoding);
    EXPECT_EQ(result.reason,
              "The encoding 'ISO-2022-JP' is not supported: it is read only when the XML declaration "
              "ends within the first 256 KiB of the document.");
}

}  // namespace
