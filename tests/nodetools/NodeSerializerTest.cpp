// Copy XML: the text of each kind of node, and an element's copy, which loads again to the same
// tree as the element's items show.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "NodeToolsFixture.h"
#include "nodetools/NodeCommandIds.h"
#include "nodetools/NodeCommands.h"
#include "nodetools/NodeSerializer.h"
#include "support/TreeDump.h"

namespace {

// The copy is compared character for character, so the order of attributes and declarations and
// the choice of escapes are part of what a row fixes.
struct ElementCase {
    const char* name;
    const char* xml;
    const char* path;
    const char* copy;
};

class NodeSerializerTest : public NodeToolsFixture, public testing::WithParamInterface<ElementCase> {
protected:
    std::string Copy(const NodeStop& stop)
    {
        std::string out;
        EXPECT_TRUE(CNodeSerializer(Store()).Write(stop, out));
        return out;
    }
    // Every item below `item` expanded, through the view's command; the subtree's dump.
    std::string ExpandedSubtree(HTREEITEM item)
    {
        // The command message carries only its id, so the item has to be selected first for the
        // command to work on it.
        Tree().SelectItem(item);
        Command(ID_NODE_EXPAND_ALL_BELOW);
        return DumpSubtree(m_view->m_hWnd, item);
    }
    // The dump without its first line and, below it, without the attributes' items: what the
    // tree shows of an element's content (a document element's attributes have no items).
    static std::string Content(const std::string& dump)
    {
        // A line indented by exactly two spaces begins an item directly below the first. If it
        // starts with "  4 " it is an attribute's item, and the deeper lines after it are dropped
        // with it until the next line at two spaces. Attributes of elements further down stay in,
        // as only that one level is tested.
        std::istringstream lines(dump);
        std::string line;
        std::string out;
        std::getline(lines, line);
        bool inAttribute = false;
        while (std::getline(lines, line)) {
            if (line.rfind("  ", 0) == 0 && line[2] != ' ') inAttribute = line.rfind("  4 ", 0) == 0;
            if (!inAttribute) out += line + "\n";
        }
        return out;
    }
};

}  // namespace

// Exact text alone would not show that the copy can be read, so it is loaded as a document and its
// tree compared with the element's tree in the first document.
TEST_P(NodeSerializerTest, WritesTheElementSoThatItLoadsAgainToTheSameTree)
{
    const ElementCase& row = GetParam();
    Load(row.xml);
    const NodeStop stop = StopAt(row.path);
    const std::string copy = Copy(stop);
    EXPECT_EQ(copy, row.copy);

    bool shownByItem = false;
    HTREEITEM item = CNodeCommands::Reveal(Tree(), Store(), stop, shownByItem);
    ASSERT_TRUE(shownByItem);
    // The dump has to be taken before the copy is loaded, because Load replaces the document that
    // item belongs to.
    const std::string original = ExpandedSubtree(item);
    Load(copy);
    const std::string loaded = ExpandedSubtree(Tree().GetRootItem());
    EXPECT_EQ(Content(loaded), Content(original)) << "the copy:\n" << copy;
    // Content() drops the first line, so the label is compared here, without the two characters in
    // front of it.
    EXPECT_EQ(loaded.substr(2, loaded.find('\n') - 2), original.substr(2, original.find('\n') - 2)) << "the label";
}

// Bindings from above are added only where the copy uses them: xmlns:unused is left out, and an
// element that binds p itself gets nothing more. Tab, line feed and carriage return stay character
// references, since a parser would turn them into spaces or line feeds. An entity reached only
// through another is declared too, as in is through e, and its percent sign stays &#37; because a
// bare one has a meaning of its own in an entity value.
INSTANTIATE_TEST_SUITE_P(
    Elements, NodeSerializerTest,
    testing::Values(
        ElementCase{"NamespacesBoundAbove",
                    "<r xmlns='urn:d' xmlns:p='urn:p' xmlns:q='urn:q' xmlns:unused='urn:u'>"
                    "<p:a q:k='1'><b/><p:c xmlns:p='urn:inner'/></p:a></r>",
                    "/r/p:a",
                    "<p:a q:k=\"1\" xmlns=\"urn:d\" xmlns:p=\"urn:p\" xmlns:q=\"urn:q\"><b/><p:c "
                    "xmlns:p=\"urn:inner\"/></p:a>"},
        ElementCase{"OwnDeclarationsAreEnough", "<r xmlns:p='urn:p'><p:a xmlns:p='urn:own'><p:b/></p:a></r>", "/r/p:a",
                    "<p:a xmlns:p=\"urn:own\"><p:b/></p:a>"},
        ElementCase{"Escapes", "<r><a t='a&quot;b&#9;c&#10;d&lt;e&amp;&apos;'>x &lt; y &amp; z &gt; w&#13;v</a></r>",
                    "/r/a", "<a t=\"a&quot;b&#9;c&#10;d&lt;e&amp;'\">x &lt; y &amp; z &gt; w&#13;v</a>"},
        ElementCase{"OtherKindsInside", "<r><a><!--c--><?p d?><?q?><![CDATA[<c> & ]]>t</a></r>", "/r/a",
                    "<a><!--c--><?p d?><?q?><![CDATA[<c> & ]]>t</a>"},
        ElementCase{"EntitiesDeclaredWithTheirContent",
                    "<!DOCTYPE r [<!ENTITY in 'in&#37;side'><!ENTITY e 'say &quot;<b>&in;</b>&quot; &amp;'>]>"
                    "<r><a>&e;<c>&e;</c></a></r>",
                    "/r/a",
                    "<!DOCTYPE a [\n<!ENTITY e \"say &#34;<b>&in;</b>&#34; &amp;\">\n<!ENTITY in \"in&#37;side\">\n]>\n"
                    "<a>&e;<c>&e;</c></a>"},
        ElementCase{"CarriageReturnInsideAnEntity", "<!DOCTYPE r [<!ENTITY e 'a&#38;#13;b'>]><r><a>&e;</a></r>", "/r/a",
                    "<!DOCTYPE a [\n<!ENTITY e \"a&#38;#13;b\">\n]>\n<a>&e;</a>"},
        ElementCase{"Empty", "<r><a/></r>", "/r/a", "<a/>"}),
    [](const testing::TestParamInfo<ElementCase>& info) { return std::string(info.param.name); });

namespace {

struct NodeCase {
    const char* name;
    const char* path;
    StopField field;
    const char* copy;
};

// Its tests are plain TEST_F tests and have no parameter, so they must not call GetParam().
class NodeSerializerKinds : public NodeSerializerTest {};

}  // namespace

TEST_F(NodeSerializerKinds, WritesEachKindAsWritten)
{
    Load("<!DOCTYPE r [<!ENTITY e 'x'>]><r a='1 &quot;2&quot;'>t &amp; u<!--c--><![CDATA[d]]><?p data?>&e;</r>");
    // Both fields of an attribute give the whole attribute, name and value. The text is escaped
    // again on the way out, while the CDATA section keeps its own form.
    for (const NodeCase& row :
         {NodeCase{"Attribute", "/r/@a", StopField::AttributeName, "a=\"1 &quot;2&quot;\""},
          NodeCase{"AttributeValue", "/r/@a", StopField::AttributeValue, "a=\"1 &quot;2&quot;\""},
          NodeCase{"Text", "/r/text()[1]", StopField::Node, "t &amp; u"},
          NodeCase{"Comment", "/r/comment()", StopField::Node, "<!--c-->"},
          NodeCase{"Cdata", "/r/text()[2]", StopField::Node, "<![CDATA[d]]>"},
          NodeCase{"Instruction", "/r/processing-instruction('p')", StopField::Node, "<?p data?>"}})
        EXPECT_EQ(Copy(StopAt(row.path, row.field)), row.copy) << row.name;
    for (const NodeStop& stop : AllStops()) {
        if (!stop.IsAttribute() && Store().Node(stop.Record()).Kind() == NodeKind::EntityReference) {
            // The reference is copied as written, not as the "x" that it stands for.
            EXPECT_EQ(Copy(stop), "&e;");
        }
    }
}

TEST_F(NodeSerializerKinds, AProgressThatSaysStopEndsTheCopy)
{
    std::string xml = "<r>";
    for (int i = 0; i < 10000; ++i) xml += "<i/>";
    Load(xml + "</r>");
    int reports = 0;
    std::string out;
    // The first report returns true and the second false, so exactly two are expected: a third
    // would mean that the copy went on after it was told to stop.
    EXPECT_FALSE(CNodeSerializer(Store()).Write(StopAt("/r"), out, [&](std::uint64_t, std::uint64_t total) {
        EXPECT_EQ(total, Store().NodeCount());
        return ++reports < 2;
    }));
    EXPECT_EQ(reports, 2);
    EXPECT_TRUE(CNodeSerializer(Store()).Write(StopAt("/r"), out, [](std::uint64_t, std::uint64_t) { return true; }));
    // <r> and </r> take 7 characters and each <i/> takes 4, so the whole is 40007. The string is
    // the one the stopped copy was given, so nothing from that attempt may remain in it.
    EXPECT_EQ(out.size(), 7u + 10000u * 4u);
}
