// Loading files into the view with the real DOM: the items, their order, placeholders, the
// expansion on demand, and the message boxes of broken files.
#include "xmltree/ViewFixture.h"

#include "platform/files/Files.h"
#include "platform/xmldom/DomStore.h"

namespace {

// Mixes the node kinds that matter to the view: instructions and a comment outside the root,
// attributes, a prefixed name, an element with nothing in it, one with attributes alone, CDATA and
// loose text. Two tests spell out the resulting items, so a change here has to be carried into
// both.
constexpr const char* kCatalogue =
    "<?xml version='1.0'?>\n"
    "<?top-level instruction?>\n"
    "<!-- outside the root -->\n"
    "<catalogue version='2' xmlns:x='urn:x'>\n"
    "  <book id='b1' lang='en'>\n"
    "    <title>Tarns</title>\n"
    "    <!-- note -->\n"
    "    <x:extra/>\n"
    "  </book>\n"
    "  <empty/>\n"
    "  <flag set='yes'/>\n"
    "  <![CDATA[raw <text>]]>\n"
    "  <?pi data?>\n"
    "  loose text\n"
    "</catalogue>\n";

}  // namespace

class LoadXmlFile : public ViewFixture {};

// The first number on a dumped line is the image: 0 for the root, 1 for other elements, 2 for
// text, 3 for CDATA and instructions, 4 for attributes. book has child nodes and so gets a
// placeholder of its own. flag has just an attribute, so the placeholder sits under set, and empty
// gets none.
TEST_F(LoadXmlFile, ShowsTheRootExpandedAndSelectedWithItsChildNodes)
{
    ASSERT_EQ(LoadText(kCatalogue), TRUE);
    // The root's attributes and everything outside the root get no item; each element's
    // placeholder comes before its attribute items.
    EXPECT_EQ(Dump(),
              "0 catalogue\n"
              "  1 book\n"
              "    1 <placeholder>\n"
              "    4 id\n"
              "      4 <placeholder>\n"
              "    4 lang\n"
              "      4 <placeholder>\n"
              "  1 empty\n"
              "  1 flag\n"
              "    4 set\n"
              "      4 <placeholder>\n"
              "  3 #cdata-section\n"
              "  3 pi\n"
              "  2 loose text\n");
    EXPECT_EQ(Tree().GetSelectedItem(), Root());
    EXPECT_EQ(Tree().GetItemState(Root(), TVIS_EXPANDED), TVIS_EXPANDED);
    EXPECT_TRUE(m_userInterface.MessageBoxes().empty());
}

TEST_F(LoadXmlFile, TheFirstExpansionPutsAttributesBeforeChildNodesAndLaterOnesChangeNothing)
{
    ASSERT_EQ(LoadText(kCatalogue), TRUE);
    HTREEITEM book = Find(Root(), u"book");
    ASSERT_NE(book, nullptr);
    // Taken before the first expansion; the comparison further down then shows that the wait
    // cursor came up in between, and the check after it that the cursor was taken down again.
    const int showsBefore = m_userInterface.WaitCursorShowCount();
    Tree().Expand(book, TVE_EXPAND);
    const std::string filled = Children(book);
    EXPECT_EQ(filled, "4 id\n4 lang\n1 title\n5 #comment\n1 x:extra\n");

    // If a second expansion filled the item again, the list would show its entries twice.
    Tree().Expand(book, TVE_COLLAPSE);
    Tree().Expand(book, TVE_EXPAND);
    EXPECT_EQ(Children(book), filled);
    EXPECT_GT(m_userInterface.WaitCursorShowCount(), showsBefore);
    EXPECT_FALSE(m_userInterface.IsWaitCursorShown());

    // Filling goes one level at a time: title was added by expanding book, and its own text
    // appears once title is expanded.
    HTREEITEM title = Find(book, u"title");
    Tree().Expand(title, TVE_EXPAND);
    EXPECT_EQ(Children(title), "2 Tarns\n");
}

// The value "  spaced  value " loses the spaces at both ends but keeps the two in the middle.
TEST_F(LoadXmlFile, AnAttributeItemExpandsToItsValue)
{
    ASSERT_EQ(LoadText("<r><e a='  spaced  value '/></r>"), TRUE);
    HTREEITEM element = Find(Root(), u"e");
    HTREEITEM attribute = Find(element, u"a");
    ASSERT_NE(attribute, nullptr);
    Tree().Expand(attribute, TVE_EXPAND);
    EXPECT_EQ(Children(attribute), "2 spaced  value\n");
    // An element whose only children are attribute items expands to the same items.
    Tree().Expand(element, TVE_EXPAND);
    EXPECT_EQ(Children(element), "4 a\n");
}

// The root's attribute gets no item, and with no child nodes there is no placeholder either, so
// one line is the whole tree.
TEST_F(LoadXmlFile, ARootWithoutChildNodesStandsAloneAndSelected)
{
    ASSERT_EQ(LoadText("<lonely attribute='ignored'/>"), TRUE);
    EXPECT_EQ(Dump(), "0 lonely\n");
    EXPECT_EQ(Tree().GetSelectedItem(), Root());
}

TEST_F(LoadXmlFile, ABrokenFileShowsOneBoxAndLeavesTheTreeEmpty)
{
    ASSERT_EQ(LoadText("<a>\n  <b></c>\n</a>"), FALSE);
    EXPECT_EQ(Dump(), "");
    ASSERT_EQ(m_userInterface.MessageBoxes().size(), 1u);
    const MessageBoxRecord& box = m_userInterface.MessageBoxes()[0];
    EXPECT_EQ(box.caption, u"Error Loading XML");
    EXPECT_EQ(box.type, 0x30u);
    EXPECT_EQ(box.owner, m_view->m_hWnd);
    const std::string text = box.text.ToUtf8();
    // Searching backwards from position 0 can match only at the start, so this tests a prefix. The
    // code after "0x" and the position are left open; the line is fixed at 2, where </c> meets the
    // open <b>.
    EXPECT_EQ(text.rfind("Error 0x", 0), 0u) << text;
    EXPECT_NE(text.find(" on line 2, position "), std::string::npos) << text;
    EXPECT_NE(text.find("\r\nReason: "), std::string::npos) << text;
    EXPECT_NE(text.find("</c>"), std::string::npos) << "the reason names the tags: " << text;
}

// The three contents are nothing at all, a declaration alone and a comment alone; none of them has
// a root element.
TEST_F(LoadXmlFile, FilesWithoutAnElementTakeTheParseErrorPath)
{
    for (const char* content : {"", "<?xml version='1.0'?>", "<!-- only a comment -->"}) {
        // Boxes add up across the loop, so without this the count of 1 would fail on the second
        // content.
        m_userInterface.ClearMessageBoxes();
        EXPECT_EQ(LoadText(content), FALSE) << content;
        ASSERT_EQ(m_userInterface.MessageBoxes().size(), 1u) << content;
        EXPECT_EQ(m_userInterface.MessageBoxes()[0].text.ToUtf8().rfind("Error 0x", 0), 0u) << content;
    }
}

// A file that cannot be opened is reported through the same single message box as a malformed one.
TEST_F(LoadXmlFile, AMissingFileIsAParseErrorThatSaysTheFileCouldNotBeRead)
{
    EXPECT_EQ(LoadPath(m_folder.Path() / "missing.xml"), FALSE);
    ASSERT_EQ(m_userInterface.MessageBoxes().size(), 1u);
    EXPECT_NE(m_userInterface.MessageBoxes()[0].text.ToUtf8().find("could not be read"), std::string::npos)
        << m_userInterface.MessageBoxes()[0].text.ToUtf8();
}

TEST_F(LoadXmlFile, ASecondLoadReplacesTheFirstAndAFailedOneLeavesNothing)
{
    ASSERT_EQ(LoadText("<first><a/></first>", "first.xml"), TRUE);
    ASSERT_EQ(LoadText("<second/>", "second.xml"), TRUE);
    EXPECT_EQ(Dump(), "0 second\n");
    // The unclosed element makes this load fail, and the tree ends up empty instead of still
    // showing <second/>.
    EXPECT_EQ(LoadText("<broken>", "third.xml"), FALSE);
    EXPECT_EQ(Dump(), "");
}

TEST_F(LoadXmlFile, EveryLoadHoldsItsFileOpenAgainstWriters)
{
    const std::filesystem::path path = m_folder.Write("held.xml", "<held/>");
    ASSERT_EQ(LoadPath(path), TRUE);
    // Loading the same path again shows that the hold of the first load does not shut out the
    // second, and that the file is still held after the replacement.
    ASSERT_EQ(LoadPath(path), TRUE);
    // CREATE_ALWAYS would empty the file if this open succeeded, which is why the content is
    // compared afterwards.
    HANDLE writer = CreateFileW(WidePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(ReadAll(path), "<held/>");
    // Readers that let others read still get in.
    HANDLE reader = CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    CloseHandle(reader);
}

// The root is filled by the load itself, without a call to Expand. Each child is compared with the
// name its position demands, and the final count catches a list that ends early.
TEST_F(LoadXmlFile, AnElementWithThousandsOfChildrenFillsInOnePassInOrder)
{
    std::string xml = "<r>";
    for (int i = 0; i < 20000; ++i) xml += "<c" + std::to_string(i) + "/>";
    xml += "</r>";
    ASSERT_EQ(LoadText(xml), TRUE);
    const CTreeCtrl tree = Tree();
    int index = 0;
    for (HTREEITEM child = tree.GetChildItem(Root()); child; child = tree.GetNextSiblingItem(child), ++index)
        ASSERT_EQ(tree.GetItemText(child).ToUtf8(), "c" + std::to_string(index));
    EXPECT_EQ(index, 20000);
}

TEST_F(LoadXmlFile, EveryItemGivesItsNodeBackSoALaterLoadFreesTheEarlierDocument)
{
    // A baseline, so that stores already alive do not matter: one loaded document makes it before
    // + 1, and a failed load brings it back to before.
    const long before = CDomStore::LiveCount();
    ASSERT_EQ(LoadText("<first a='1'><b>text</b><!-- c --></first>", "first.xml"), TRUE);
    // Expanding b adds an item for its text, so the next load has to clear items from a deeper
    // level too before the first document can go.
    Tree().Expand(Find(Root(), u"b"), TVE_EXPAND);
    EXPECT_EQ(CDomStore::LiveCount(), before + 1);
    ASSERT_EQ(LoadText("<second/>", "second.xml"), TRUE);
    EXPECT_EQ(CDomStore::LiveCount(), before + 1) << "the first document went with its items";
    EXPECT_EQ(LoadText("<broken", "third.xml"), FALSE);
    EXPECT_EQ(CDomStore::LiveCount(), before);
}
