// The tree a load builds, compared as whole indented dumps: node kinds and names, texts, white
// space, merged character data, entity references and attributes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DomTestSupport.h"
#include "support/ChunkSweep.h"

namespace {

struct TreeCase {
    // Also the suffix of the generated test name, so it must be unique in the table and made of
    // characters that gtest accepts in a name.
    const char* name;
    // Turned into a std::string through a plain pointer, so the document would end at the first
    // NUL.
    const char* xml;
    // One line per node, indented two spaces per level, with attributes ahead of the element's
    // children. Texts appear trimmed and a line feed inside them as a backslash and an n; an
    // attribute with an empty value has no text line beneath it.
    const char* dump;
};

// Lets gtest print a case by its name in failure messages instead of as the raw bytes of the
// struct.
std::ostream& operator<<(std::ostream& out, const TreeCase& tree) { return out << tree.name; }

// Some rows need tracing. In the xml:space row, the blanks directly in r and a are kept as nodes
// but dump as empty strings because of trimming, while the blanks in b and c are dropped. In the
// row of attribute order, the declared default for a goes unused since a is written, though empty;
// only d is added, at the end. In the row of entities in attributes, &#38; becomes an ampersand
// when the entity is declared, so its text is v&amp; and the attribute reads v&!.
const TreeCase kTreeCases[] = {
    {"NodeKinds",
     "<?xml version='1.0'?><!--before--><?top data?><r>a<!-- c --><?pi  some data ?><![CDATA[ <x> ]]></r><!--after-->",
     "document #document\n"
     "  comment #comment \"before\"\n"
     "  processinginstruction top \"data\"\n"
     "  element r\n"
     "    text #text \"a\"\n"
     "    comment #comment \"c\"\n"
     "    processinginstruction pi \"some data\"\n"
     "    cdatasection #cdata-section \"<x>\"\n"
     "  comment #comment \"after\"\n"},
    {"QualifiedNamesAsWritten", "<p:r xmlns:p='urn:p' xmlns='urn:d'><q:e xmlns:q='urn:p' q:a='1' b='2'/><e/></p:r>",
     "document #document\n"
     "  element p:r\n"
     "    attribute xmlns:p\n"
     "      text #text \"urn:p\"\n"
     "    attribute xmlns\n"
     "      text #text \"urn:d\"\n"
     "    element q:e\n"
     "      attribute xmlns:q\n"
     "        text #text \"urn:p\"\n"
     "      attribute q:a\n"
     "        text #text \"1\"\n"
     "      attribute b\n"
     "        text #text \"2\"\n"
     "    element e\n"},
    {"WhiteSpaceOnlyTextIsDropped", "<r>\n  <a> \t\r\n </a>\n  <b>  x\n  y  </b>\n</r>",
     "document #document\n"
     "  element r\n"
     "    element a\n"
     "    element b\n"
     "      text #text \"x\\n  y\"\n"},
    {"XmlSpacePreserveIsInheritedAndReset", "<r xml:space='preserve'> <a> <b xml:space='default'> <c> </c></b></a></r>",
     "document #document\n"
     "  element r\n"
     "    attribute xml:space\n"
     "      text #text \"preserve\"\n"
     "    text #text \"\"\n"
     "    element a\n"
     "      text #text \"\"\n"
     "      element b\n"
     "        attribute xml:space\n"
     "          text #text \"default\"\n"
     "        element c\n"},
    {"AdjacentCharacterDataIsOneNode", "<r> a &amp; &#x42;&lt;c&gt; <![CDATA[d]]>e&#10;</r>",
     "document #document\n"
     "  element r\n"
     "    text #text \"a & B<c>\"\n"
     "    cdatasection #cdata-section \"d\"\n"
     "    text #text \"e\"\n"},
    {"AttributesInOrderNamespacesFirstDefaultsLast",
     "<!DOCTYPE r [<!ATTLIST r d CDATA 'dv' a CDATA 'not used'>]><r b='1' xmlns:p='urn:p' a='' p:c=' 2 '/>",
     "document #document\n"
     "  element r\n"
     "    attribute xmlns:p\n"
     "      text #text \"urn:p\"\n"
     "    attribute b\n"
     "      text #text \"1\"\n"
     "    attribute a\n"
     "    attribute p:c\n"
     "      text #text \"2\"\n"
     "    attribute d\n"
     "      text #text \"dv\"\n"},
    {"NestedEntitiesAreReferenceNodes",
     "<!DOCTYPE r [<!ENTITY in 'i<b>&amp;</b>'><!ENTITY out 'o&in;&in;'>]><r>x&out;y</r>",
     "document #document\n"
     "  element r\n"
     "    text #text \"x\"\n"
     "    entityreference out\n"
     "      text #text \"o\"\n"
     "      entityreference in\n"
     "        text #text \"i\"\n"
     "        element b\n"
     "          text #text \"&\"\n"
     "      entityreference in\n"
     "        text #text \"i\"\n"
     "        element b\n"
     "          text #text \"&\"\n"
     "    text #text \"y\"\n"},
    {"EntityReferencesInAttributesAreExpanded", "<!DOCTYPE r [<!ENTITY e 'v&#38;amp;'>]><r a='&e;!'/>",
     "document #document\n"
     "  element r\n"
     "    attribute a\n"
     "      text #text \"v&!\"\n"},
    {"EntityContentSeesNamespacesOfItsReference", "<!DOCTYPE r [<!ENTITY e '<p:x/>'>]><r xmlns:p='urn:p'>&e;</r>",
     "document #document\n"
     "  element r\n"
     "    attribute xmlns:p\n"
     "      text #text \"urn:p\"\n"
     "    entityreference e\n"
     "      element p:x\n"},
    {"EntityContentGetsDefaultsAndAttributeEntities",
     "<!DOCTYPE r [<!ATTLIST x d CDATA 'dv'><!ENTITY v 'val'><!ENTITY e '<x a=\"&v;\"/>'>]><r>&e;</r>",
     "document #document\n"
     "  element r\n"
     "    entityreference e\n"
     "      element x\n"
     "        attribute a\n"
     "          text #text \"val\"\n"
     "        attribute d\n"
     "          text #text \"dv\"\n"},
    {"UndeclaredEntityBesideAnUnreadSubsetHasNoChildren", "<!DOCTYPE r SYSTEM 'never-read.dtd'><r>&undeclared;</r>",
     "document #document\n"
     "  element r\n"
     "    entityreference undeclared\n"},
    {"ExternalEntityIsNeverRead", "<!DOCTYPE r [<!ENTITY ext SYSTEM 'never-read.xml'>]><r>&ext;</r>",
     "document #document\n"
     "  element r\n"
     "    entityreference ext\n"},
    {"DtdCommentsAreNotNodes", "<!DOCTYPE r [<!-- in the subset --><?pi in the subset?>]><r/>",
     "document #document\n"
     "  element r\n"},
    // A first child is found as the next node when that node names it as parent: an empty
    // element, an empty entity's content and the last node have none, whatever follows them.
    {"ChildlessNodesBesideTheirSiblings",
     "<!DOCTYPE r [<!ENTITY none ''><!ENTITY one '<i/>'>]><r><a/><b><c/></b>&none;&one;<d/>&none;</r>",
     "document #document\n"
     "  element r\n"
     "    element a\n"
     "    element b\n"
     "      element c\n"
     "    entityreference none\n"
     "    entityreference one\n"
     "      element i\n"
     "    element d\n"
     "    entityreference none\n"},
    {"TextAcrossLinesKeepsItsInside", "<r>\r\n  first line\r\n  second line\r\n</r>",
     "document #document\n"
     "  element r\n"
     "    text #text \"first line\\n  second line\"\n"},
};

// Each row of the table runs through both tests below, so a new row is checked for its dump and
// for the chunk sweep without further code.
class DomTree : public testing::TestWithParam<TreeCase> {};

// A failed load gives a string that starts with "load failed:", which matches no expected dump, so
// the reason shows up in the comparison.
TEST_P(DomTree, DumpsAsExpected) { EXPECT_EQ(DumpXml(GetParam().xml), GetParam().dump); }

// The chunk sweep: reading the stream in pieces of any size gives the same tree.
TEST_P(DomTree, SameTreeWhateverTheReadSize)
{
    // The reference is the dump from an unchunked read, not the expected text in the table. A
    // wrong tree that is the same at every size therefore passes here and is caught by
    // DumpsAsExpected.
    const std::string whole = DumpXml(GetParam().xml);
    for (ULONG chunk : kChunkSweep) EXPECT_EQ(DumpXml(GetParam().xml, chunk), whole) << "chunk " << chunk;
}

INSTANTIATE_TEST_SUITE_P(Cases, DomTree, testing::ValuesIn(kTreeCases),
                         [](const testing::TestParamInfo<TreeCase>& info) { return std::string(info.param.name); });

TEST(DomNode_Text, ElementJoinsDescendantTextAndTrims)
{
    // The pieces in document order are " a ", "b", "c", "E" from the entity and " d "; the comment
    // adds nothing. Joined they make " a bcE d ", and trimming takes the blanks at the two ends
    // but leaves those inside.
    LoadResult result = LoadXml("<!DOCTYPE r [<!ENTITY e 'E'>]><r> a <b>b<![CDATA[c]]></b>&e;<!--no--> d </r>");
    ASSERT_TRUE(result.succeeded) << result.reason;
    ComPtr<IXMLDOMElement> root;
    ASSERT_EQ(result.document->get_documentElement(root.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(TextOf(root.Get()), "a bcE d");
    // The document has no text besides that of its root, so both give the same answer.
    EXPECT_EQ(TextOf(result.document.Get()), "a bcE d");
}

TEST(DomNode_Navigation, ParentsLeadBackThroughEntityReferences)
{
    // The way down is r, s, the reference to e, x, then the text t. The way up must pass the same
    // nodes, with the reference standing between x and s although x was written in the entity's
    // declaration.
    LoadResult result = LoadXml("<!DOCTYPE r [<!ENTITY e '<x>t</x>'>]><r a='v'><s>&e;</s></r>");
    ASSERT_TRUE(result.succeeded) << result.reason;
    ComPtr<IXMLDOMNode> root = DocumentElement(result.document.Get());
    ComPtr<IXMLDOMNode> s = FirstChild(root.Get());
    ComPtr<IXMLDOMNode> reference = FirstChild(s.Get());
    ComPtr<IXMLDOMNode> x = FirstChild(reference.Get());
    ComPtr<IXMLDOMNode> text = FirstChild(x.Get());
    ASSERT_TRUE(text);
    ASSERT_EQ(TextOf(text.Get()), "t");
    EXPECT_EQ(NameOf(Parent(text.Get()).Get()), "x");
    ComPtr<IXMLDOMNode> up = Parent(x.Get());
    ASSERT_TRUE(up);
    EXPECT_EQ(KindOf(up.Get()), "entityreference");
    up = Parent(up.Get());
    ASSERT_TRUE(up);
    EXPECT_EQ(NameOf(up.Get()), "s");
    // Two steps up from s: first r, then the document.
    up = Parent(Parent(up.Get()).Get());
    ASSERT_TRUE(up);
    EXPECT_EQ(KindOf(up.Get()), "document");
    ComPtr<IXMLDOMNode> none;
    // Having no parent is reported as S_FALSE with a null pointer, not as an error, so a check
    // with FAILED would not notice it.
    EXPECT_EQ(up->get_parentNode(none.ReleaseAndGetAddressOf()), S_FALSE);
    EXPECT_EQ(none.Get(), nullptr);
    EXPECT_EQ(text->get_nextSibling(none.ReleaseAndGetAddressOf()), S_FALSE);
    EXPECT_EQ(none.Get(), nullptr);
}

TEST(DomNode_Navigation, TheDocumentObjectHasNoParentOrSibling)
{
    // The comment after the root gives the top level a second node, which must not be taken for a
    // sibling of the document itself.
    LoadResult result = LoadXml("<r/><!-- after -->");
    ASSERT_TRUE(result.succeeded) << result.reason;
    ComPtr<IXMLDOMNode> none;
    EXPECT_EQ(result.document->get_parentNode(none.ReleaseAndGetAddressOf()), S_FALSE);
    EXPECT_EQ(none.Get(), nullptr);
    EXPECT_EQ(result.document->get_nextSibling(none.ReleaseAndGetAddressOf()), S_FALSE);
    EXPECT_EQ(none.Get(), nullptr);
    // A null out-pointer is an error even where the answer would have been "none": the same calls
    // gave S_FALSE above.
    EXPECT_EQ(result.document->get_parentNode(nullptr), E_POINTER);
    EXPECT_EQ(result.document->get_nextSibling(nullptr), E_POINTER);
    EXPECT_EQ(result.document->get_attributes(nullptr), E_POINTER);
}

TEST(DomNode_Attributes, MapGivesEachAttributeAndNothingPastTheEnd)
{
    LoadResult result = LoadXml("<r a='1' b=''><c/></r>");
    ASSERT_TRUE(result.succeeded);
    ComPtr<IXMLDOMElement> root;
    result.document->get_documentElement(root.ReleaseAndGetAddressOf());
    ComPtr<IXMLDOMNamedNodeMap> map;
    ASSERT_EQ(root->get_attributes(map.ReleaseAndGetAddressOf()), S_OK);
    LONG length = 0;
    map->get_length(&length);
    ASSERT_EQ(length, 2);
    ComPtr<IXMLDOMNode> attribute;
    // Index 1 is b, the attribute with the empty value, which has no text child.
    ASSERT_EQ(map->get_item(1, attribute.ReleaseAndGetAddressOf()), S_OK);
    // Starts as the opposite of the expected answer, so a call that wrote nothing would fail the
    // test.
    VARIANT_BOOL hasChildren = VARIANT_TRUE;
    attribute->hasChildNodes(&hasChildren);
    EXPECT_EQ(hasChildren, VARIANT_FALSE);
    EXPECT_EQ(KindOf(attribute.Get()), "attribute");
    // With two attributes the valid indexes are 0 and 1. One past the end and a negative index
    // both give S_FALSE, and the pointer that held b ends up null.
    EXPECT_EQ(map->get_item(2, attribute.ReleaseAndGetAddressOf()), S_FALSE);
    EXPECT_EQ(map->get_item(-1, attribute.ReleaseAndGetAddressOf()), S_FALSE);
    EXPECT_EQ(attribute.Get(), nullptr);

    // Only elements have attribute maps.
    EXPECT_EQ(result.document->get_attributes(map.ReleaseAndGetAddressOf()), S_FALSE);
    EXPECT_EQ(map.Get(), nullptr);
}

// The store keeps an attribute value's length ahead of it in groups of 7 bits: values on either
// side of each group's edge, side by side in one element, each come back whole.
struct AttributeLengthCase {
    const char* name;
    // The value at position i belongs to attribute a followed by i, so the order decides which
    // lengths lie side by side.
    std::vector<std::size_t> lengths;
};

// Keeps the lists of lengths out of gtest's messages; the name identifies the case.
std::ostream& operator<<(std::ostream& out, const AttributeLengthCase& lengths) { return out << lengths.name; }

class DomAttributeLength : public testing::TestWithParam<AttributeLengthCase> {};

// A value of `length` bytes that begins and ends with a mark, so that neither end can go unseen.
std::string ValueOfLength(std::size_t length, char mark)
{
    std::string value(length, 'v');
    // The check for zero is needed because front() and back() are undefined on an empty string.
    // With length 1 both are the same byte, so the value is just the mark.
    if (length > 0) value.front() = value.back() = mark;
    return value;
}

TEST_P(DomAttributeLength, EveryValueComesBackWhole)
{
    // Builds one element with an attribute per length, marked A, B, C and so on. For 127, 128, 127
    // that is a0 of 127 bytes marked A, a1 of 128 marked B and a2 of 127 marked C. Since
    // neighbours differ in their marks, a value read from the wrong place shows even where the
    // lengths agree.
    const std::vector<std::size_t>& lengths = GetParam().lengths;
    std::string xml = "<r";
    for (std::size_t i = 0; i < lengths.size(); ++i)
        xml += " a" + std::to_string(i) + "='" + ValueOfLength(lengths[i], static_cast<char>('A' + i)) + "'";
    // The text and the child c come after the attributes, so a misjudged length of the last value
    // would also disturb what follows it.
    xml += ">text<c/></r>";
    LoadResult result = LoadXml(xml);
    ASSERT_TRUE(result.succeeded) << result.reason;
    ComPtr<IXMLDOMNode> root = DocumentElement(result.document.Get());
    ComPtr<IXMLDOMNamedNodeMap> map;
    ASSERT_EQ(root->get_attributes(map.ReleaseAndGetAddressOf()), S_OK);
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "attribute " << i << " of length " << lengths[i]);
        ComPtr<IXMLDOMNode> attribute;
        // The index matches the order of writing because the element has no namespace
        // declarations, which would be listed first.
        ASSERT_EQ(map->get_item(static_cast<LONG>(i), attribute.ReleaseAndGetAddressOf()), S_OK);
        EXPECT_EQ(TextOf(attribute.Get()), ValueOfLength(lengths[i], static_cast<char>('A' + i)));
        VARIANT_BOOL hasChildren = VARIANT_FALSE;
        attribute->hasChildNodes(&hasChildren);
        EXPECT_EQ(hasChildren, lengths[i] > 0 ? VARIANT_TRUE : VARIANT_FALSE);
        ComPtr<IXMLDOMNode> text = FirstChild(attribute.Get());
        // Asserted so that the check of the text runs just for values that have one; an empty
        // value must have no child at all.
        ASSERT_EQ(text.Get() != nullptr, lengths[i] > 0);
        if (text) {
            EXPECT_EQ(TextOf(text.Get()), ValueOfLength(lengths[i], static_cast<char>('A' + i)));
        }
    }
    ComPtr<IXMLDOMNode> text = FirstChild(root.Get());
    ASSERT_TRUE(text);
    EXPECT_EQ(TextOf(text.Get()), "text") << "the element's own text follows its attributes in the arena";
}

// Seven bits hold lengths up to 127, two groups up to 16383 and three up to 2097151. Each edge
// case therefore pairs the last length that fits with the first that needs one group more, such as
// 16383 with 16384. The short values after them, and the empty ones around a single byte, check
// that the next value is found after a prefix of a different size.
const AttributeLengthCase kAttributeLengthCases[] = {
    {"EmptyAndOneByte", {0, 1, 0}},
    {"EdgeOfOneGroup", {127, 128, 127}},
    {"EdgeOfTwoGroups", {16383, 16384, 1}},
    {"ThreeGroups", {2097151, 2097152}},
};

// The case name ends the test name, so these names must be unique among themselves too.
INSTANTIATE_TEST_SUITE_P(Cases, DomAttributeLength, testing::ValuesIn(kAttributeLengthCases),
                         [](const testing::TestParamInfo<AttributeLengthCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(DomEntities, BillionLaughsLoadsWithEachEntityParsedOnce)
{
    // Level l0 is "lol" and every level above it refers ten times to the one below, so l9 stands
    // for 10 to the 9th copies, about 3 GB of text if written out. The load can finish quickly and
    // in little memory just because content is shared between references.
    std::string xml = "<!DOCTYPE r [<!ENTITY l0 'lol'>";
    for (int level = 1; level <= 9; ++level) {
        xml += "<!ENTITY l" + std::to_string(level) + " '";
        // At level 1 this writes &l0; ten times, at level 9 &l8; ten times.
        for (int copy = 0; copy < 10; ++copy) xml += "&l" + std::to_string(level - 1) + ";";
        xml += "'>";
    }
    xml += "]><r>&l9;</r>";
    LoadResult result = LoadXml(xml);
    ASSERT_TRUE(result.succeeded) << result.reason;
    ComPtr<IXMLDOMNode> reference = FirstChild(DocumentElement(result.document.Get()).Get());
    EXPECT_EQ(NameOf(reference.Get()), "l9");
    int children = 0;
    // Walks the direct children of l9 and goes no deeper. Asking for the text or the dump of this
    // document would visit the whole expansion, so neither belongs in this test.
    for (ComPtr<IXMLDOMNode> child = FirstChild(reference.Get()); child; child = NextSibling(child.Get())) ++children;
    EXPECT_EQ(children, 10);
}

}  // namespace
