// What a failed load reports: the code of ParseErrorCodes.h, the line and position counted in
// characters, and a reason that names what is involved.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>

#include "DomTestSupport.h"
#include "platform/xmldom/DomBuilder.h"
#include "platform/xmldom/ParseErrorCodes.h"
#include "support/ChunkSweep.h"

namespace {

struct ErrorCase {
    const char* name;
    std::string xml;
    LONG code;
    LONG line;
    LONG position;
    const char* reasonFragment;
};

std::ostream& operator<<(std::ostream& out, const ErrorCase& error) { return out << error.name; }

// The most the load reads at once, in bytes.
constexpr std::size_t kFirstRead = kReadChunk;

// A document element that ends `before` characters ahead of the end of the first read, then
// `epilog`; in UTF-8, or in UTF-16LE when `utf16`.
std::string EpilogAcrossFirstRead(const std::string& epilog, std::size_t before, bool utf16 = false)
{
    const std::size_t firstRead = utf16 ? kFirstRead / 2 : kFirstRead;
    const std::string text = "<a>" + std::string(firstRead - before - 7, 'x') + "</a>" + epilog;
    if (!utf16) return text;
    std::string wide;
    for (char c : text) {
        wide += c;
        wide += '\0';
    }
    return wide;
}

const ErrorCase kErrorCases[] = {
    {"MismatchedTags", "<a>\n  <b></c></b></a>", XmlParseError::kTagMismatch, 2, 8,
     "The end tag </c> does not match the start tag <b>."},
    {"UndefinedEntity", "<a>x &nope;</a>", XmlParseError::kUndefinedEntity, 1, 6, "'nope' is not declared"},
    {"UnboundElementPrefix", "<a><p:b/></a>", XmlParseError::kUnboundPrefix, 1, 4, "prefix 'p' is not declared"},
    {"UnboundAttributePrefix", "<a xmlns:q='u'><b q:x='1' p:y='2'/></a>", XmlParseError::kUnboundPrefix, 1, 16,
     "prefix 'p' is not declared"},
    {"DuplicateAttribute", "<a x='1' y='2' x='3'/>", XmlParseError::kDuplicateAttribute, 1, 16,
     "'x' appears more than once in the start tag <a>"},
    {"DuplicateAttributeThroughPrefixes", "<a xmlns:p='u' xmlns:q='u' p:x='1' q:x='2'/>",
     XmlParseError::kDuplicateAttribute, 1, 1, "same namespace and local name"},
    {"EmptyDocument", "", XmlParseError::kNoElements, 1, 1, "The document is empty."},
    {"NoElement", "<?xml version='1.0'?>\n<!-- only a comment -->", XmlParseError::kNoElements, 2, 24,
     "no document element"},
    {"UnclosedDocumentElement", "<a><b></b>", XmlParseError::kNoElements, 1, 11, "end tag of <a>"},
    {"TextAfterDocumentElement", "<a/>\ntext", XmlParseError::kJunkAfterDocumentElement, 2, 1,
     "after the end of the document element"},
    // A CR LF split between two reads once counted as two line breaks after the document element.
    {"JunkAfterCrLf", "<a/>\r\n<b/>", XmlParseError::kJunkAfterDocumentElement, 2, 1, "after the end"},
    {"SecondDocumentElement", "<a/><b/>", XmlParseError::kJunkAfterDocumentElement, 1, 5, "after the end"},
    {"UnbalancedEntityContent", "<!DOCTYPE a [<!ENTITY e '<b>'>]>\n<a>&e;</a>", XmlParseError::kEntityContent, 2, 4,
     "entity 'e' is not well-formed"},
    {"EntityClosingOuterElement", "<!DOCTYPE a [<!ENTITY e '</a><a>'>]><a>&e;</a>", XmlParseError::kEntityContent, 1,
     40, "entity 'e'"},
    {"RecursiveEntity", "<!DOCTYPE a [<!ENTITY e 'x&f;'><!ENTITY f '&e;'>]><a>&e;</a>",
     XmlParseError::kRecursiveEntityReference, 1, 54, "refers to itself"},
    {"UndefinedEntityInsideEntity", "<!DOCTYPE a [<!ENTITY e 'x&nope;'>]><a>&e;</a>", XmlParseError::kUndefinedEntity,
     1, 40, "'nope' is not declared (in the replacement text of the entity 'e')"},
    {"UndefinedEntityInAttributeInsideEntity", "<!DOCTYPE a [<!ENTITY e '<b c=\"&nope;\"/>'>]><a>&e;</a>",
     XmlParseError::kEntityContent, 1, 48, "'nope' is not declared"},
    // Namespaces forbid colons in these names. A colon in a processing instruction's target once
    // got the code of any character not allowed where it stands, though it has a code of its own.
    {"ColonInProcessingInstructionTarget", "<a><?p:q data?></a>", XmlParseError::kColonInName, 1, 7,
     "The processing instruction target 'p:q' contains a colon."},
    {"ColonStartingProcessingInstructionTarget", "<a><?:p?></a>", XmlParseError::kColonInName, 1, 6, "target ':p'"},
    {"ColonInProcessingInstructionTargetInTheDoctype", "<!DOCTYPE a [<?p:q?>]><a/>", XmlParseError::kColonInName, 1, 17,
     "target 'p:q'"},
    {"Utf16ColonInProcessingInstructionTarget", Bytes("\xFF\xFE<\0a\0>\0<\0?\0p\0:\0q\0?\0>\0<\0/\0a\0>\0"),
     XmlParseError::kColonInName, 1, 7, "target 'p:q'"},
    {"ColonInProcessingInstructionTargetInEntityContent", "<!DOCTYPE a [<!ENTITY e '<?p:q?>'>]><a>&e;</a>",
     XmlParseError::kEntityContent, 1, 40,
     "entity 'e' is not well-formed content: The processing instruction target 'p:q'"},
    // Only a colon in a target is one: one that starts an element name is a character not allowed.
    {"ColonStartingElementName", "<a><:b/></a>", XmlParseError::kInvalidToken, 1, 5, "not allowed"},
    {"ColonInEntityName", "<!DOCTYPE a [<!ENTITY p:e 'x'>]><a/>", XmlParseError::kSyntax, 1, 23, "syntax error"},
    {"UnknownEncoding", "<?xml version='1.0' encoding='x-klingon'?><a/>", XmlParseError::kUnknownEncoding, 1, 31,
     "'x-klingon' is not supported"},
    {"ByteOrderMarkAgainstDeclaration", "\xEF\xBB\xBF<?xml version='1.0' encoding='ISO-8859-1'?><a/>",
     XmlParseError::kIncorrectEncoding, 1, 1, "'ISO-8859-1'"},
    {"InvalidCharacter", "<a>\x01</a>", XmlParseError::kInvalidToken, 1, 4, "not allowed"},
    {"MultiByteCharactersCountOnce", "<a>\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80</b>", XmlParseError::kTagMismatch, 1, 9,
     "</b>"},
    {"Utf16CountsCharacters", Bytes("\xFF\xFE<\0a\0>\0\x3D\xD8\x00\xDE\xE9\0<\0/\0b\0>\0"), XmlParseError::kTagMismatch,
     1, 8, "</b> does not match the start tag <a>"},
    {"ShiftJisCountsCharacters", "<?xml version='1.0' encoding='Shift_JIS'?>\n<a>\x82\xA0\x82\xA2</b>",
     XmlParseError::kTagMismatch, 2, 8, "</b>"},
    // What follows the document element, cut by the end of the first read: a CR LF split there
    // counts as one line break, and an error just past the cut is reported where it stands.
    {"CrLfAfterDocumentElementSplitByFirstRead", EpilogAcrossFirstRead("\r\n<b/>", 1),
     XmlParseError::kJunkAfterDocumentElement, 2, 1, "after the end"},
    {"Utf16CrLfAfterDocumentElementSplitByFirstRead", EpilogAcrossFirstRead("\r\n<b/>", 1, true),
     XmlParseError::kJunkAfterDocumentElement, 2, 1, "after the end"},
    {"ElementAfterDocumentElementCutByFirstRead", EpilogAcrossFirstRead("<b/>", 2),
     XmlParseError::kJunkAfterDocumentElement, 1, kFirstRead - 1, "after the end"},
    {"CommentAfterDocumentElementCutByFirstRead", EpilogAcrossFirstRead("<!-- a -- b -->", 4),
     XmlParseError::kInvalidToken, 1, kFirstRead + 6, "not allowed"},
};

class DomError : public testing::TestWithParam<ErrorCase> {};

TEST_P(DomError, ReportsCodeLinePositionAndReason)
{
    const ErrorCase& error = GetParam();
    for (ULONG chunk : kChunkSweep) {
        LoadResult result = LoadXml(error.xml, chunk);
        char code[16];
        std::snprintf(code, sizeof(code), "0x%.8X", static_cast<unsigned>(result.code));
        EXPECT_FALSE(result.succeeded) << "chunk " << chunk;
        EXPECT_EQ(result.status, S_FALSE);
        char expected[16];
        std::snprintf(expected, sizeof(expected), "0x%.8X", static_cast<unsigned>(error.code));
        EXPECT_STREQ(code, expected) << result.reason;
        EXPECT_LT(result.code, 0);
        EXPECT_EQ(result.line, error.line) << "chunk " << chunk << ": " << result.reason;
        EXPECT_EQ(result.position, error.position) << "chunk " << chunk << ": " << result.reason;
        EXPECT_NE(result.reason.find(error.reasonFragment), std::string::npos) << result.reason;
        EXPECT_FALSE(DocumentElement(result.document.Get()));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DomError, testing::ValuesIn(kErrorCases),
                         [](const testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

TEST(DomLoad_Stream, FailingFirstReadIsAnUnreadableFileNotAnEmptyTree)
{
    auto stream = AdoptRef(CMemoryStream::Create("<a/>", 0xFFFFFFFFu, 1, static_cast<HRESULT>(0x80070005u)));
    LoadResult result = LoadFrom(stream.Get());
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.code, XmlParseError::kUnreadableStream);
    EXPECT_EQ(result.line, 1);
    EXPECT_EQ(result.position, 1);
    EXPECT_NE(result.reason.find("could not be read"), std::string::npos) << result.reason;
}

TEST(DomLoad_Stream, FailingLaterReadStopsTheLoad)
{
    auto stream = AdoptRef(CMemoryStream::Create("<a>\n<b/>\n</a>", 5, 3));
    LoadResult result = LoadFrom(stream.Get());
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.code, XmlParseError::kUnreadableStream);
    EXPECT_EQ(stream->ReadCount(), 3);
}

// The parse runs on a thread of its own; the file layer reports read progress on the thread that
// reads, where the window repaints, so every read is made on the thread that loads.
TEST(DomLoad_Stream, EveryReadIsMadeOnTheLoadingThread)
{
    class CThreadNotingStream final : public CStandInStream {
    public:
        HRESULT Read(void* buffer, ULONG size, ULONG* read) override
        {
            ++reads;
            if (std::this_thread::get_id() != loader) ++readsElsewhere;
            const std::size_t count = std::min<std::size_t>({size, 3, bytes.size() - position});
            std::memcpy(buffer, bytes.data() + position, count);
            position += count;
            *read = static_cast<ULONG>(count);
            return count > 0 ? S_OK : S_FALSE;
        }
        std::thread::id loader = std::this_thread::get_id();
        std::string bytes = "<a><b>text</b></a>";
        std::size_t position = 0;
        int reads = 0;
        int readsElsewhere = 0;
    };
    auto stream = AdoptRef(new CThreadNotingStream);
    EXPECT_TRUE(LoadFrom(stream.Get()).succeeded);
    EXPECT_EQ(stream->reads, 7);
    EXPECT_EQ(stream->readsElsewhere, 0);
}

TEST(DomLoad_Stream, SuccessClearsTheErrorValues)
{
    LoadResult result = LoadXml("<a/>");
    EXPECT_TRUE(result.succeeded);
    EXPECT_EQ(result.status, S_OK);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.line, 0);
    EXPECT_EQ(result.position, 0);
    EXPECT_EQ(result.reason, "");
}

}  // namespace
