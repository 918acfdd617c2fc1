// An internal entity's replacement text, read as XML reads it at each reference in content: its
// markup and references as content has them, in the context of that reference (the namespace
// bindings and xml:space in force there), and its errors where a reader meets them first. Each
// row once read otherwise: the faults are named with the rows.
#include <gtest/gtest.h>

#include <cstdio>

#include "DomTestSupport.h"
#include "platform/xmldom/ParseErrorCodes.h"
#include "support/ChunkSweep.h"

namespace {

struct ContentCase {
    const char* name;
    const char* xml;
    const char* dump;
};

std::ostream& operator<<(std::ostream& out, const ContentCase& given) { return out << given.name; }

const ContentCase kContentCases[] = {
    // A reference to a parameter entity, never read, lets entities go undeclared; it was not seen
    // as one, and the undeclared entity in the entity text was refused.
    {"AnUndeclaredEntityAfterAParameterEntityReference", "<!DOCTYPE d [<!ENTITY a '&b;'>%p;]><d>&a;</d>",
     "document #document\n"
     "  element d\n"
     "    entityreference a\n"
     "      entityreference b\n"},
    // The predefined entities were taken for undeclared ones in an attribute value of entity text.
    {"PredefinedEntitiesInAnAttributeValue",
     "<!DOCTYPE r [<!ENTITY x \"<e a='&amp;&lt;&gt;&quot;&apos;'/>\">]><r>&x;</r>",
     "document #document\n"
     "  element r\n"
     "    entityreference x\n"
     "      element e\n"
     "        attribute a\n"
     "          text #text \"&<>\"'\"\n"},
    {"PredefinedAndCharacterReferencesInCharacterData",
     "<!DOCTYPE r [<!ENTITY x 'a&amp;b&#38;#65;c&#38;#x42;'>]><r>&x;</r>",
     "document #document\n"
     "  element r\n"
     "    entityreference x\n"
     "      text #text \"a&bAcB\"\n"},
    // A quote in a comment, CDATA section or PI made the next "&name;" count as a reference.
    {"ReferencesInACommentAreText", "<!DOCTYPE r [<!ENTITY x \"<!-- ' &nope; ' --><e/>\">]><r>&x;</r>",
     "document #document\n"
     "  element r\n"
     "    entityreference x\n"
     "      comment #comment \"' &nope; '\"\n"
     "      element e\n"},
    {"ReferencesInACdataSectionAreText", "<!DOCTYPE r [<!ENTITY x \"<![CDATA[ ' &nope; ' ]]><e/>\">]><r>&x;</r>",
     "document #document\n"
     "  element r\n"
     "    entityreference x\n"
     "      cdatasection #cdata-section \"' &nope; '\"\n"
     "      element e\n"},
    {"ReferencesInAProcessingInstructionAreText", "<!DOCTYPE r [<!ENTITY x \"<?pi ' &nope; '?><e/>\">]><r>&x;</r>",
     "document #document\n"
     "  element r\n"
     "    entityreference x\n"
     "      processinginstruction pi \"' &nope; '\"\n"
     "      element e\n"},
    // The quote in the comment hid the attribute value's reference, which then read as empty.
    {"AQuoteInACommentBeforeAnAttributeValue",
     "<!DOCTYPE r [<!ENTITY v 'V'><!ENTITY x \"<!-- ' --><e a='&v;'/>\">]><r>&x;</r>",
     "document #document\n"
     "  element r\n"
     "    entityreference x\n"
     "      comment #comment \"'\"\n"
     "      element e\n"
     "        attribute a\n"
     "          text #text \"V\"\n"},
    {"EntitiesThatAttributeValuesNameThroughOthers",
     "<!DOCTYPE r [<!ENTITY w 'W&amp;'><!ENTITY v '&w;&w;'><!ENTITY x \"<e a='&v;' b=&#34;'&w;'&#34;/>\">]><r>&x;</r>",
     "document #document\n"
     "  element r\n"
     "    entityreference x\n"
     "      element e\n"
     "        attribute a\n"
     "          text #text \"W&W&\"\n"
     "        attribute b\n"
     "          text #text \"'W&'\"\n"},
    // The content was read once, with the xml:space of the first reference, for all of them.
    {"XmlSpaceOfEachReference",
     "<!DOCTYPE r [<!ENTITY x '<e> </e>'>]><r><a xml:space='preserve'>&x;</a><b>&x;</b><c "
     "xml:space='preserve'>&x;</c></r>",
     "document #document\n"
     "  element r\n"
     "    element a\n"
     "      attribute xml:space\n"
     "        text #text \"preserve\"\n"
     "      entityreference x\n"
     "        element e\n"
     "          text #text \"\"\n"
     "    element b\n"
     "      entityreference x\n"
     "        element e\n"
     "    element c\n"
     "      attribute xml:space\n"
     "        text #text \"preserve\"\n"
     "      entityreference x\n"
     "        element e\n"
     "          text #text \"\"\n"},
    {"XmlSpaceReachesNestedReferences",
     "<!DOCTYPE r [<!ENTITY s ' '><!ENTITY x '<e>&s;</e>'>]><r>&x;<a xml:space='preserve'>&x;</a></r>",
     "document #document\n"
     "  element r\n"
     "    entityreference x\n"
     "      element e\n"
     "        entityreference s\n"
     "    element a\n"
     "      attribute xml:space\n"
     "        text #text \"preserve\"\n"
     "      entityreference x\n"
     "        element e\n"
     "          entityreference s\n"
     "            text #text \"\"\n"},
    {"BindingsDeclaredInsideTheContentReachNestedReferences",
     "<!DOCTYPE r [<!ENTITY y '<p:f/>'><!ENTITY x '<e xmlns:p=\"urn:p\">&y;</e>'>]><r>&x;</r>",
     "document #document\n"
     "  element r\n"
     "    entityreference x\n"
     "      element e\n"
     "        attribute xmlns:p\n"
     "          text #text \"urn:p\"\n"
     "        entityreference y\n"
     "          element p:f\n"},
    // The content's own elements get their attribute lists, whatever the name.
    {"TheContentsElementsGetTheirAttributeLists",
     "<!DOCTYPE r [<!ATTLIST r xmlns:p CDATA 'urn:p' d CDATA 'dv'><!ENTITY x '<r/>'>]><r>&x;</r>",
     "document #document\n"
     "  element r\n"
     "    attribute xmlns:p\n"
     "      text #text \"urn:p\"\n"
     "    attribute d\n"
     "      text #text \"dv\"\n"
     "    entityreference x\n"
     "      element r\n"
     "        attribute xmlns:p\n"
     "          text #text \"urn:p\"\n"
     "        attribute d\n"
     "          text #text \"dv\"\n"},
    // A carriage return from a character reference came out as a line feed; in an attribute
    // value it reads as a space, as it should.
    {"CarriageReturnsFromCharacterReferences",
     "<!DOCTYPE r [<!ENTITY x 'a&#13;b&#13;\nc<![CDATA[d&#13;e]]><!--f&#13;g--><?pi&#13;h&#13;i?><e a=\"j&#13;k\"/>'>]>"
     "<r>&x;</r>",
     "document #document\n"
     "  element r\n"
     "    entityreference x\n"
     "      text #text \"a\\rb\\r\\nc\"\n"
     "      cdatasection #cdata-section \"d\\re\"\n"
     "      comment #comment \"f\\rg\"\n"
     "      processinginstruction pi \"h\\ri\"\n"
     "      element e\n"
     "        attribute a\n"
     "          text #text \"j k\"\n"},
    {"AStandInForACarriageReturnThatTheTextAlsoHas",
     "<!DOCTYPE r [<!ENTITY x '<!--\xEE\x80\x80&#13;\xEE\x80\x80-->'>]><r>&x;</r>",
     "document #document\n"
     "  element r\n"
     "    entityreference x\n"
     "      comment #comment \"\xEE\x80\x80\\r\xEE\x80\x80\"\n"},
    {"OneContentForReferencesThatSeeTheSameContext",
     "<!DOCTYPE r [<!ENTITY t 'text'><!ENTITY x '<e>&t;</e>'>]><r xmlns='urn:d'><a>&x;&t;</a><a>&x;</a></r>",
     "document #document\n"
     "  element r\n"
     "    attribute xmlns\n"
     "      text #text \"urn:d\"\n"
     "    element a\n"
     "      entityreference x\n"
     "        element e\n"
     "          entityreference t\n"
     "            text #text \"text\"\n"
     "      entityreference t\n"
     "        text #text \"text\"\n"
     "    element a\n"
     "      entityreference x\n"
     "        element e\n"
     "          entityreference t\n"
     "            text #text \"text\"\n"},
};

class DomEntityContent : public testing::TestWithParam<ContentCase> {};

TEST_P(DomEntityContent, DumpsAsExpected) { EXPECT_EQ(DumpXml(GetParam().xml), GetParam().dump); }

TEST_P(DomEntityContent, SameTreeWhateverTheReadSize)
{
    for (ULONG chunk : kChunkSweep) EXPECT_EQ(DumpXml(GetParam().xml, chunk), GetParam().dump) << "chunk " << chunk;
}

INSTANTIATE_TEST_SUITE_P(Cases, DomEntityContent, testing::ValuesIn(kContentCases),
                         [](const testing::TestParamInfo<ContentCase>& info) { return std::string(info.param.name); });

struct ErrorCase {
    const char* name;
    const char* xml;
    LONG code;
    LONG line;
    LONG position;
    const char* reason;
};

std::ostream& operator<<(std::ostream& out, const ErrorCase& given) { return out << given.name; }

std::string Hex(LONG code)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%.8X", static_cast<unsigned>(code));
    return text;
}

const ErrorCase kErrorCases[] = {
    // The second reference got the first one's reading, in which p was bound.
    {"APrefixUnboundAtALaterReference",
     "<!DOCTYPE r [<!ENTITY x '<p:e/>'>]><r><a xmlns:p='urn:p'>&x;</a>\n<b>&x;</b></r>", XmlParseError::kEntityContent,
     2, 4,
     "The replacement text of the entity 'x' is not well-formed content: The namespace prefix 'p' is not declared."},
    {"TwoPrefixesBoundAlikeAtALaterReference",
     "<!DOCTYPE r [<!ENTITY x '<e p:a=\"1\" q:a=\"2\"/>'>]><r xmlns:p='urn:p'><a xmlns:q='urn:q'>&x;</a><a "
     "xmlns:q='urn:p'>&x;</a></r>",
     XmlParseError::kEntityContent, 1, 114,
     "The replacement text of the entity 'x' is not well-formed content: Two attributes of the start tag <e> have the "
     "same namespace and local name."},
    // The root of the entity's small document, named r, took this list's namespace declaration.
    {"AnAttributeListOfAnotherElementDeclaresNothingHere",
     "<!DOCTYPE a [<!ATTLIST r xmlns:p CDATA 'urn:p'><!ENTITY x '<p:e/><r/>'>]><a>&x;</a>",
     XmlParseError::kEntityContent, 1, 77,
     "The replacement text of the entity 'x' is not well-formed content: The namespace prefix 'p' is not declared."},
    // Entity content was read after the whole document, so the later error in the document won.
    {"AnErrorInContentBeforeALaterOneInTheDocument", "<!DOCTYPE r [<!ENTITY x '<b>'>]><r>&x;</c></r>",
     XmlParseError::kEntityContent, 1, 36,
     "The replacement text of the entity 'x' is not well-formed content: The end tag </r> does not match the start tag "
     "<b>."},
    {"AnErrorInNestedContentBeforeALaterOneInItsEntity",
     "<!DOCTYPE r [<!ENTITY y '<p:e/>'><!ENTITY x '&y;<b>'>]><r>\n  &x;</r>", XmlParseError::kEntityContent, 2, 3,
     "The replacement text of the entity 'y' is not well-formed content: The namespace prefix 'p' is not declared."},
    {"AnUndeclaredEntityInAnAttributeBeforeNestedContent",
     "<!DOCTYPE r [<!ENTITY y '<p:e/>'><!ENTITY x '<b a=\"&nope;\"/>&y;'>]><r>&x;</r>", XmlParseError::kEntityContent,
     1, 71, "The replacement text of the entity 'x' is not well-formed content: The entity 'nope' is not declared."},
    // The end tag closed the hidden element that holds the content, and the comment or instruction
    // after it was added to no element: a read outside the builder's stack of open elements.
    {"AnEndTagThatTheContentDidNotStartThenAnInstruction", "<!DOCTYPE d [<!ENTITY m \"</r><?p?>\">]><d>&m;</d>",
     XmlParseError::kEntityContent, 1, 42,
     "The replacement text of the entity 'm' is not well-formed content: it ends an element that it did not start."},
    {"AnEndTagThatTheContentDidNotStartThenAComment", "<!DOCTYPE d [<!ENTITY m \"</r><!--c-->\">]><d>&m;</d>",
     XmlParseError::kEntityContent, 1, 45,
     "The replacement text of the entity 'm' is not well-formed content: it ends an element that it did not start."},
    // Declaring a parameter entity was taken for referring to one, which lets entities go undeclared.
    {"AnUndeclaredEntityWhereAParameterEntityIsOnlyDeclared",
     "<!DOCTYPE d [<!ENTITY % p 'x'><!ENTITY e '&u;'>]><d>&e;</d>", XmlParseError::kUndefinedEntity, 1, 53,
     "The entity 'u' is not declared (in the replacement text of the entity 'e')."},
    {"AnErrorInTheDocumentBeforeTheReference", "<!DOCTYPE r [<!ENTITY x '<b>'>]><r><c></d>&x;</r>",
     XmlParseError::kTagMismatch, 1, 41, "The end tag </d> does not match the start tag <c>."},
    {"AReferenceBackToAnEntityBeingRead", "<!DOCTYPE r [<!ENTITY x '<a>&y;</a>'><!ENTITY y '<b>&x;</b>'>]><r>&y;</r>",
     XmlParseError::kRecursiveEntityReference, 1, 67,
     "The entity 'y' refers to itself, directly or through other entities."},
};

class DomEntityError : public testing::TestWithParam<ErrorCase> {};

TEST_P(DomEntityError, ReportsTheFirstErrorInReadingOrderWhereItsReferenceStands)
{
    const ErrorCase& given = GetParam();
    for (ULONG chunk : kChunkSweep) {
        const LoadResult result = LoadXml(given.xml, chunk);
        EXPECT_FALSE(result.succeeded) << "chunk " << chunk;
        EXPECT_EQ(Hex(result.code), Hex(given.code)) << result.reason;
        EXPECT_EQ(result.line, given.line) << "chunk " << chunk;
        EXPECT_EQ(result.position, given.position) << "chunk " << chunk;
        EXPECT_EQ(result.reason, given.reason);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DomEntityError, testing::ValuesIn(kErrorCases),
                         [](const testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

}  // namespace
