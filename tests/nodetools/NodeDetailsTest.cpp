// The details pane's text of each kind of node and of the nodes outside the document element,
// and the texts of Copy Value, Copy Name and Copy Path.
#include <gtest/gtest.h>

#include <string>

#include "NodeToolsFixture.h"
#include "nodetools/NodeDetails.h"

namespace {

// Both parameterised suites and the entity test load this document, so an edit here moves many
// expected texts. The element r has five children: p:item, the comment, the CDATA section, the
// instruction and the reference &e;. What the entity holds, the text "entity " and the element b,
// counts as children of the reference, not of r. Namespace declarations count as attributes, which
// makes three together with id.
constexpr const char* kDocument =
    "<?xml version='1.0' encoding='UTF-8' standalone='no'?>\n"
    "<!-- before the doctype -->\n"
    "<!DOCTYPE r PUBLIC '-//Tarnquill//Test//EN' 'r.dtd' [<!ENTITY e 'entity <b>text</b>'>]>\n"
    "<?xml-stylesheet href='r.css'?>\n"
    "<r xmlns='urn:default' xmlns:p='urn:p' id='top'>"
    "<p:item p:lang='en' plain='a \"quoted\" value'>  two\n lines  </p:item>"
    "<!-- a comment -->"
    "<![CDATA[<raw> & ]]>"
    "<?target some data?>"
    "&e;"
    "</r>\n"
    "<!-- after -->\n"
    "<?tail?>\n";

// Expected twice: after a blank line below the document element's details, and alone for an empty
// stop. The two spaces after "Comment:" are the label's own and the one that begins the comment.
// The XML declaration comes out with double quotes, while the instruction's data keeps the single
// quotes of its source.
constexpr const char* kDocumentSection =
    "Document\n"
    "XML declaration: version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"\n"
    "Before the document element:\n"
    "  Comment:  before the doctype \n"
    "  DOCTYPE: r PUBLIC \"-//Tarnquill//Test//EN\" \"r.dtd\"\n"
    "  Processing instruction: xml-stylesheet href='r.css'\n"
    "After the document element:\n"
    "  Comment:  after \n"
    "  Processing instruction: tail\n";

// Path and field pick the stop together, as the name and the value of an attribute share one path.
// The name becomes the test's suffix, so it must be unique and free of spaces and punctuation.
struct DetailsCase {
    const char* name;
    const char* path;
    StopField field;
    std::string details;
};

class NodeDetailsTest : public NodeToolsFixture, public testing::WithParamInterface<DetailsCase> {};

}  // namespace

TEST_P(NodeDetailsTest, ShowsTheNodeWhole)
{
    Load(kDocument);
    const DetailsCase& row = GetParam();
    // When no stop has the row's path, StopAt records a failure and returns an empty stop, so the
    // text compared here is then the document's section.
    EXPECT_EQ(CNodeDetails(Store()).DetailsOf(StopAt(row.path, row.field)), row.details);
}

// A CDATA section is a text() node in a path, and an entity reference adds no step: the b inside
// &e; is /r/b, and the entity's own text is why the CDATA section needs the index in text()[1].
// That b takes urn:default from the place of the reference. The unprefixed attribute plain is in
// no namespace, so its details have no Namespace line.
INSTANTIATE_TEST_SUITE_P(
    Kinds, NodeDetailsTest,
    testing::Values(
        DetailsCase{"DocumentElementWithTheOutsideNodes", "/r", StopField::Node,
                    "Element\nName: r\nNamespace: urn:default\nPath: /r\nAttributes: 3\n  xmlns=\"urn:default\"\n"
                    "  xmlns:p=\"urn:p\"\n  id=\"top\"\nChild nodes: 5\n\n" +
                        std::string(kDocumentSection)},
        DetailsCase{"PrefixedElement", "/r/p:item", StopField::Node,
                    "Element\nName: p:item\nNamespace: urn:p\nPath: /r/p:item\nAttributes: 2\n  p:lang=\"en\"\n"
                    "  plain=\"a \"quoted\" value\"\nChild nodes: 1\n"},
        DetailsCase{"PrefixedAttribute", "/r/p:item/@p:lang", StopField::AttributeName,
                    "Attribute\nName: p:lang\nNamespace: urn:p\nPath: /r/p:item/@p:lang\nValue: en\n"},
        DetailsCase{"AttributeValueIsTheAttribute", "/r/p:item/@plain", StopField::AttributeValue,
                    "Attribute\nName: plain\nPath: /r/p:item/@plain\nValue: a \"quoted\" value\n"},
        DetailsCase{"NamespaceDeclaration", "/r/@xmlns:p", StopField::AttributeName,
                    "Attribute\nName: xmlns:p\nNamespace: http://www.w3.org/2000/xmlns/\nPath: /r/@xmlns:p\n"
                    "Value: urn:p\n"},
        DetailsCase{"TextKeepsItsWhiteSpace", "/r/p:item/text()", StopField::Node,
                    "Text\nPath: /r/p:item/text()\nContent:\n  two\n lines  \n"},
        DetailsCase{"Comment", "/r/comment()", StopField::Node, "Comment\nPath: /r/comment()\nContent:\n a comment \n"},
        DetailsCase{"CdataSection", "/r/text()[1]", StopField::Node,
                    "CDATA section\nPath: /r/text()[1]\nContent:\n<raw> & \n"},
        DetailsCase{"ProcessingInstruction", "/r/processing-instruction('target')", StopField::Node,
                    "Processing instruction\nTarget: target\nPath: /r/processing-instruction('target')\n"
                    "Data: some data\n"},
        DetailsCase{"EntityContent", "/r/b", StopField::Node,
                    "Element\nName: b\nNamespace: urn:default\nPath: /r/b\nAttributes: 0\nChild nodes: 1\n"},
        DetailsCase{"OutsideComment", "/comment()[1]", StopField::Node,
                    "Comment\nPath: /comment()[1]\nContent:\n before the doctype \n"}),
    [](const testing::TestParamInfo<DetailsCase>& info) { return std::string(info.param.name); });

// The reference has no step of its own in a path, so its details give the parent's path after
// "In:", and the stop is looked for by kind instead of through StopAt.
TEST_F(NodeDetailsTest, TheEntityReferenceNamesWhereItStands)
{
    Load(kDocument);
    for (const NodeStop& stop : AllStops()) {
        if (Store().Node(stop.Record()).Kind() != NodeKind::EntityReference || stop.IsAttribute()) continue;
        EXPECT_EQ(CNodeDetails(Store()).DetailsOf(stop), "Entity reference\nName: e\nIn: /r\nChild nodes: 2\n");
        return;
    }
    // The loop returns once it has compared a reference. Coming here means that nothing was
    // compared, which must not count as a pass.
    ADD_FAILURE() << "no entity reference";
}

TEST_F(NodeDetailsTest, WithoutASelectionTheDocumentIsShown)
{
    Load(kDocument);
    EXPECT_EQ(CNodeDetails(Store()).DetailsOf(NodeStop{}), kDocumentSection);
    // A document with nothing around its element, and a DOCTYPE with a system identifier alone.
    Load("<!DOCTYPE only SYSTEM 'only.dtd'><only/>");
    // An empty side is written as "nothing" on the heading's own line, and a missing XML
    // declaration as "none". The details object is made anew after each Load, because Store() then
    // refers to another document.
    EXPECT_EQ(CNodeDetails(Store()).DocumentDetails(),
              "Document\nXML declaration: none\nBefore the document element:\n  DOCTYPE: only SYSTEM \"only.dtd\"\n"
              "After the document element: nothing\n");
    Load("<?xml version='1.0'?><bare/>");
    EXPECT_EQ(CNodeDetails(Store()).DocumentDetails(),
              "Document\nXML declaration: version=\"1.0\"\nBefore the document element: nothing\n"
              "After the document element: nothing\n");
}

namespace {

// A null value and an empty one differ: null expects ValueOf to return false, while "" expects
// true with an empty text, as for the instruction tail, which has no data.
struct CopyCase {
    const char* name;
    const char* path;
    StopField field;
    const char* value;  // null: none
    const char* nodeName;
    bool hasPath;
};

class NodeCopyTexts : public NodeToolsFixture, public testing::WithParamInterface<CopyCase> {};

}  // namespace

// Each Has question must agree with its Of call. One string serves all the Of calls, so each has
// to replace what the one before left in it: the row Attribute expects the value, then "plain",
// then the path.
TEST_P(NodeCopyTexts, GiveTheNodesOwnText)
{
    Load(kDocument);
    const CopyCase& row = GetParam();
    const NodeStop stop = StopAt(row.path, row.field);
    CNodeDetails details(Store());
    std::string text;
    EXPECT_EQ(details.HasValue(stop), row.value != nullptr);
    EXPECT_EQ(details.ValueOf(stop, text), row.value != nullptr);
    // A std::string must not be compared with a null pointer, so the text is looked at only when
    // the row expects one.
    if (row.value) {
        EXPECT_EQ(text, row.value);
    }
    EXPECT_EQ(details.HasName(stop), row.nodeName != nullptr);
    EXPECT_EQ(details.NameOf(stop, text), row.nodeName != nullptr);
    if (row.nodeName) {
        EXPECT_EQ(text, row.nodeName);
    }
    EXPECT_EQ(details.HasPath(stop), row.hasPath);
    EXPECT_EQ(details.PathOf(stop, text), row.hasPath);
    if (row.hasPath) {
        // The same path found the stop, so this is a round trip: the path handed out leads back to
        // the node.
        EXPECT_EQ(text, row.path);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, NodeCopyTexts,
    testing::Values(
        CopyCase{"Element", "/r/p:item", StopField::Node, nullptr, "p:item", true},
        CopyCase{"Attribute", "/r/p:item/@plain", StopField::AttributeName, "a \"quoted\" value", "plain", true},
        CopyCase{"AttributeValue", "/r/p:item/@p:lang", StopField::AttributeValue, "en", "p:lang", true},
        CopyCase{"TextWhole", "/r/p:item/text()", StopField::Node, "  two\n lines  ", nullptr, true},
        CopyCase{"Comment", "/r/comment()", StopField::Node, " a comment ", nullptr, true},
        CopyCase{"Cdata", "/r/text()[1]", StopField::Node, "<raw> & ", nullptr, true},
        CopyCase{"Instruction", "/r/processing-instruction('target')", StopField::Node, "some data", "target", true},
        CopyCase{"InstructionWithoutData", "/processing-instruction('tail')", StopField::Node, "", "tail", true}),
    [](const testing::TestParamInfo<CopyCase>& info) { return std::string(info.param.name); });
