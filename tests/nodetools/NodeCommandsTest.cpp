// The find, details and copy commands as the window sends them to the view, with the headless
// backend holding the find bar's text and recording every answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NodeToolsFixture.h"
#include "nodetools/NodeCommandIds.h"
#include "nodetools/NodeCommands.h"
#include "platform/framework/CommandIds.h"

namespace {

// Drives the view through commands and reads the effects back from the tree and the headless
// backend. The usual order is Load, then Request or a selection, then Command, then checks of the
// selected chain, the status, the clipboard or the details text. Request only stores the text in
// m_ui; nothing is searched until a find command is sent, and the text stays there for later
// commands and later documents.
class NodeCommandsTest : public NodeToolsFixture {
protected:
    void Request(const char* text, bool matchCase = false)
    {
        m_ui.SetFindRequest(FindRequest{CString::FromUtf8(text), matchCase});
    }
    // The find bar's last answer in UTF-8.
    std::string Status() const { return m_ui.LastFindStatus().ToUtf8(); }
    std::string Clipboard() const { return m_ui.ClipboardText().ToUtf8(); }
    // Looks at direct children already in the tree and expands nothing, so a parent that still
    // holds a placeholder must be expanded before its children are asked for. A missing label
    // records a failure and gives null, but does not end the test.
    HTREEITEM Child(HTREEITEM parent, std::u16string_view label) const
    {
        for (HTREEITEM child = Tree().GetChildItem(parent); child; child = Tree().GetNextSiblingItem(child))
            if (Tree().GetItemText(child).View() == label) return child;
        ADD_FAILURE() << "no child item";
        return nullptr;
    }
};

// Ignoring case, heron occurs five times: in the prolog's comment, in the root's attribute, in the
// value of kind, in the text under l, and in m. With matching case, Heron occurs in m alone. The
// text under l lies deep enough that a reveal has to open items the load left closed.
constexpr const char* kDocument =
    "<!-- heron in the prolog -->"
    "<r k='heron at the top'>"
    "<a>stone</a>"
    "<b kind='grey heron'>moss</b>"
    "<c><d><e><f><g><h><i><j><k><l>a heron ten levels down</l></k></j></i></h></g></f></e></d></c>"
    "<m>Heron</m>"
    "</r>";

// What must hold after one command. An empty status means that the match has an item of its own
// and that the search did not wrap.
struct FindStep {
    UINT command;
    const char* selected;  // the labels from the root down to the selection
    const char* status;
};

struct FindCase {
    const char* name;
    const char* needle;
    bool matchCase;
    std::vector<FindStep> steps;
};

class NodeFindCommands : public NodeCommandsTest, public testing::WithParamInterface<FindCase> {};

}  // namespace

TEST_P(NodeFindCommands, RevealEachMatchAndSayWhereTheSearchWent)
{
    Load(kDocument);
    const FindCase& row = GetParam();
    Request(row.needle, row.matchCase);
    // The steps share one search, each going on from the match before it. The selection alone
    // could not tell where that was: the root is selected both for the prolog's comment and for
    // its own attribute k, yet the next step goes on to a different place from each.
    for (std::size_t i = 0; i < row.steps.size(); ++i) {
        Command(row.steps[i].command);
        EXPECT_EQ(SelectedChain(), row.steps[i].selected) << "step " << i + 1;
        EXPECT_EQ(Status(), row.steps[i].status) << "step " << i + 1;
    }
}

constexpr UINT kNext = ID_NODE_FIND_NEXT;
constexpr UINT kPrevious = ID_NODE_FIND_PREVIOUS;

// The first case has five matches, so its sixth step lands on the first one again. In MatchCase
// the only match is found a second time, and the status tells that the search went around to reach
// it.
INSTANTIATE_TEST_SUITE_P(
    Cases, NodeFindCommands,
    testing::Values(
        // From the root (selected after the load): its attribute, which has no item, then on.
        FindCase{"NextThroughEveryPlaceAndAround",
                 "heron",
                 false,
                 {{kNext, "r", "Found at /r/@k, shown in the details"},
                  {kNext, "r > b > kind > grey heron", ""},
                  {kNext, "r > c > d > e > f > g > h > i > j > k > l > a heron ten levels down", ""},
                  {kNext, "r > m > Heron", ""},
                  {kNext, "r", "Reached the end; continued from the top; found at /comment(), shown in the details"},
                  {kNext, "r", "Found at /r/@k, shown in the details"}}},
        // The prolog's comment comes before the root; before it, the search wraps to the bottom.
        FindCase{"PreviousFromTheFirstMatchWraps",
                 "heron",
                 false,
                 {{kPrevious, "r", "Found at /comment(), shown in the details"},
                  {kPrevious, "r > m > Heron", "Reached the top; continued from the bottom"},
                  {kPrevious, "r > c > d > e > f > g > h > i > j > k > l > a heron ten levels down", ""}}},
        FindCase{"MatchCase",
                 "Heron",
                 true,
                 {{kNext, "r > m > Heron", ""}, {kNext, "r > m > Heron", "Reached the end; continued from the top"}}},
        FindCase{"AttributeName", "KIND", false, {{kNext, "r > b > kind", ""}}},
        FindCase{"NotFoundLeavesTheSelection",
                 "bittern",
                 false,
                 {{kNext, "r", "Not found"}, {kPrevious, "r", "Not found"}}}),
    [](const testing::TestParamInfo<FindCase>& info) { return std::string(info.param.name); });

TEST_F(NodeCommandsTest, ARevealExpandsTheAncestorsOnlyAndKeepsWhatWasExpanded)
{
    Load("<r><a><x/></a><b><c><d>deep match</d></c><e><y/></e></b></r>");
    // Opened by hand and off the path to the match: x must still be listed under a after the
    // reveal.
    Tree().Expand(Child(Tree().GetRootItem(), u"a"), TVE_EXPAND);
    Request("match");
    Command(ID_NODE_FIND_NEXT);
    EXPECT_EQ(SelectedChain(), "r > b > c > d > deep match");
    // The path b, c, d is open down to the text, while e, a sibling of c, keeps its placeholder
    // because it is not an ancestor of the match.
    EXPECT_EQ(Dump(),
              "0 r\n"
              "  1 a\n"
              "    1 x\n"
              "  1 b\n"
              "    1 c\n"
              "      1 d\n"
              "        2 deep match\n"
              "    1 e\n"
              "      1 <placeholder>\n");
}

TEST_F(NodeCommandsTest, AnAttributeValueIsRevealedAsItsTextItem)
{
    Load("<r><a k='one' v='the value'/></r>");
    Request("VALUE");
    Command(ID_NODE_FIND_NEXT);
    EXPECT_EQ(SelectedChain(), "r > a > v > the value");
    // Only v was opened. Its value is a real text item with number 2, whereas k still holds a
    // placeholder, which is dumped with the number of the item above it.
    EXPECT_EQ(Dump(), "0 r\n  1 a\n    4 k\n      4 <placeholder>\n    4 v\n      2 the value\n");
}

TEST_F(NodeCommandsTest, WithoutATextTheFindBarIsAskedToOpen)
{
    Load(kDocument);
    Command(ID_NODE_FIND_NEXT);
    Command(ID_NODE_FIND_PREVIOUS);
    EXPECT_EQ(m_ui.FindBarOpenCount(), 2);
    EXPECT_TRUE(m_ui.FindStatuses().empty());
    // An empty text counts as no text: the third command opens the bar again instead of searching.
    Request("");
    Command(ID_NODE_FIND_NEXT);
    EXPECT_EQ(m_ui.FindBarOpenCount(), 3);
}

TEST_F(NodeCommandsTest, ALongSearchReportsItsProgressAndStopsWhenCancelled)
{
    std::string xml = "<r>";
    // The texts are digits only, so the needle behind them is the single match and the walk has to
    // pass 100000 elements to reach it.
    for (int i = 0; i < 100000; ++i) xml += "<i>" + std::to_string(i) + "</i>";
    Load(xml + "<last>needle</last></r>");
    Request("needle");
    // Cancels at the first report. At least two reports are still expected, since a stopped search
    // also sends a last one with done equal to total.
    m_ui.CancelWorkAtReport(1);
    Command(ID_NODE_FIND_NEXT);
    EXPECT_EQ(Status(), "Search stopped");
    EXPECT_EQ(SelectedChain(), "r");
    ASSERT_GE(m_ui.ProgressReports().size(), 2u);
    EXPECT_EQ(m_ui.ProgressReports().back().done, m_ui.ProgressReports().back().total) << "the end is reported";

    // Uncancelled, the reports grow and end at the total; then the match is revealed.
    m_ui.CancelWorkAtReport(0);
    // Drops the reports of the cancelled run, whose last one already stands at the total; left in,
    // it would break the check below that done never falls.
    m_ui.ClearProgressReports();
    Command(ID_NODE_FIND_NEXT);
    EXPECT_EQ(SelectedChain(), "r > last > needle");
    const auto& reports = m_ui.ProgressReports();
    ASSERT_GE(reports.size(), 3u) << "the walk runs in slices";
    for (std::size_t i = 1; i < reports.size(); ++i) EXPECT_LE(reports[i - 1].done, reports[i].done);
    EXPECT_EQ(reports.back().done, reports.back().total);
    EXPECT_EQ(reports.back().view, m_view->m_hWnd);
}

TEST_F(NodeCommandsTest, TheDetailsPaneFollowsTheSelectionWhileShown)
{
    Load("<?xml version='1.0'?><r a='1'><!--note--></r>");
    EXPECT_FALSE(m_ui.DetailsPaneShown());
    // Showing the pane fills it at once from the current selection, which is the root after a
    // load. The one child node counted is the comment; the attribute is counted apart.
    Command(ID_NODE_TOGGLE_DETAILS);
    EXPECT_TRUE(m_ui.DetailsPaneShown());
    EXPECT_EQ(m_ui.DetailsText().ToUtf8(),
              "Element\nName: r\nPath: /r\nAttributes: 1\n  a=\"1\"\nChild nodes: 1\n\nDocument\n"
              "XML declaration: version=\"1.0\"\nBefore the document element: nothing\nAfter the document element: "
              "nothing\n");
    // No command is sent here: the change of selection by itself must renew the text.
    Tree().SelectItem(Child(Tree().GetRootItem(), u"#comment"));
    EXPECT_EQ(m_ui.DetailsText().ToUtf8(), "Comment\nPath: /r/comment()\nContent:\nnote\n");
    // Hidden, the pane is not read for: the text stays as it was.
    Command(ID_NODE_TOGGLE_DETAILS);
    EXPECT_FALSE(m_ui.DetailsPaneShown());
    Tree().SelectItem(Tree().GetRootItem());
    EXPECT_EQ(m_ui.DetailsText().ToUtf8(), "Comment\nPath: /r/comment()\nContent:\nnote\n");
}

TEST_F(NodeCommandsTest, CopyTakesTheSelectedLabelWholeAndIsEnabledWithASelection)
{
    EXPECT_FALSE(IsEnabled(ID_EDIT_COPY)) << "no document";
    std::string longText(100000, 'x');
    Load("<r><t>" + longText + "</t></r>");
    HTREEITEM t = Child(Tree().GetRootItem(), u"t");
    // The text item exists only once t is expanded; before that GetChildItem would give the
    // placeholder.
    Tree().Expand(t, TVE_EXPAND);
    Tree().SelectItem(Tree().GetChildItem(t));
    EXPECT_TRUE(IsEnabled(ID_EDIT_COPY));
    Command(ID_EDIT_COPY);
    EXPECT_EQ(Clipboard(), longText);
    Tree().SelectItem(nullptr);
    EXPECT_FALSE(IsEnabled(ID_EDIT_COPY));
    // Cut, Paste and Undo stay unhandled.
    for (UINT id : {ID_EDIT_CUT, ID_EDIT_PASTE, ID_EDIT_UNDO})
        EXPECT_FALSE(m_view->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, nullptr)) << id;
}

namespace {

// The four expected texts for one selected item. A null text stands for two things checked
// together: the command is disabled, and sending it anyway leaves the clipboard alone.
struct CopyCommandCase {
    const char* name;
    std::vector<std::u16string> item;  // labels from the root's children down
    const char* value;                 // null: Copy Value disabled
    const char* xml;
    const char* nodeName;  // null: Copy Name disabled
    const char* path;      // null: Copy Path disabled
};

class NodeCopyCommands : public NodeCommandsTest, public testing::WithParamInterface<CopyCommandCase> {};

}  // namespace

TEST_P(NodeCopyCommands, CopyTheSelectedNodesTexts)
{
    Load("<!DOCTYPE r [<!ENTITY e 'x'>]><r><a k='v &amp; w'>text</a><!--note-->&e;</r>");
    const CopyCommandCase& row = GetParam();
    HTREEITEM item = Tree().GetRootItem();
    for (const std::u16string& label : row.item) {
        // Each level is expanded before its child is looked up, because Child finds only items
        // that are already there.
        Tree().Expand(item, TVE_EXPAND);
        item = Child(item, label);
    }
    Tree().SelectItem(item);
    const auto copied = [&](UINT id, const char* expected) {
        EXPECT_EQ(IsEnabled(id), expected != nullptr) << id;
        // The marker is set before each command, so a text left by the previous copy cannot pass
        // for this one's result.
        m_ui.SetClipboardText(u"unchanged");
        Command(id);
        EXPECT_EQ(Clipboard(), expected ? expected : "unchanged") << id;
    };
    copied(ID_NODE_COPY_VALUE, row.value);
    copied(ID_NODE_COPY_XML, row.xml);
    copied(ID_NODE_COPY_NAME, row.nodeName);
    copied(ID_NODE_COPY_PATH, row.path);
}

// The XML is written anew from the nodes, not cut from the source: single quotes become double,
// and the value shown as v & w gets its ampersand escaped again. The document element brings the
// DOCTYPE along, so the entity it refers to stays declared. An attribute and its value item copy
// the same four texts. An entity reference has a name but neither a value nor a path to copy.
INSTANTIATE_TEST_SUITE_P(
    Kinds, NodeCopyCommands,
    testing::Values(
        CopyCommandCase{"DocumentElement",
                        {},
                        nullptr,
                        "<!DOCTYPE r [\n<!ENTITY e \"x\">\n]>\n<r><a k=\"v &amp; w\">text</a><!--note-->&e;</r>",
                        "r",
                        "/r"},
        CopyCommandCase{"Element", {u"a"}, nullptr, "<a k=\"v &amp; w\">text</a>", "a", "/r/a"},
        CopyCommandCase{"Attribute", {u"a", u"k"}, "v & w", "k=\"v &amp; w\"", "k", "/r/a/@k"},
        CopyCommandCase{"AttributeValue", {u"a", u"k", u"v & w"}, "v & w", "k=\"v &amp; w\"", "k", "/r/a/@k"},
        CopyCommandCase{"Text", {u"a", u"text"}, "text", "text", nullptr, "/r/a/text()"},
        CopyCommandCase{"Comment", {u"#comment"}, "note", "<!--note-->", nullptr, "/r/comment()"},
        CopyCommandCase{"EntityReference", {u"e"}, nullptr, "&e;", "e", nullptr}),
    [](const testing::TestParamInfo<CopyCommandCase>& info) { return std::string(info.param.name); });

TEST_F(NodeCommandsTest, ExpandAllBelowAndCollapseActOnTheSelectedItem)
{
    Load("<r><a k='1'><b><c/></b></a><z><y/></z></r>");
    HTREEITEM a = Child(Tree().GetRootItem(), u"a");
    Tree().SelectItem(a);
    EXPECT_TRUE(IsEnabled(ID_NODE_EXPAND_ALL_BELOW));
    EXPECT_FALSE(IsEnabled(ID_NODE_COLLAPSE));
    Command(ID_NODE_EXPAND_ALL_BELOW);
    // Everything under a is open, including the value of k, while z beside it keeps its
    // placeholder.
    EXPECT_EQ(Dump(), "0 r\n  1 a\n    4 k\n      2 1\n    1 b\n      1 c\n  1 z\n    1 <placeholder>\n");
    EXPECT_TRUE(IsEnabled(ID_NODE_COLLAPSE));
    Command(ID_NODE_COLLAPSE);
    // GetItemState returns only the bits of the mask, so 0 means collapsed whatever other states
    // the item has.
    EXPECT_EQ(Tree().GetItemState(a, TVIS_EXPANDED), 0u);
    EXPECT_FALSE(IsEnabled(ID_NODE_COLLAPSE));
    // Collapsing a has kept its items, so b and c can still be looked up beneath it.
    Tree().SelectItem(Child(Child(a, u"b"), u"c"));
    EXPECT_FALSE(IsEnabled(ID_NODE_EXPAND_ALL_BELOW)) << "nothing below";
}

TEST_F(NodeCommandsTest, TheViewOffersItsCommandsToTheBackend)
{
    EXPECT_EQ(m_ui.ViewCommandsView(), m_view->m_hWnd);
    const ViewCommandSet& commands = m_ui.ViewCommands();
    EXPECT_EQ(commands.findNext, ID_NODE_FIND_NEXT);
    EXPECT_EQ(commands.findPrevious, ID_NODE_FIND_PREVIOUS);
    EXPECT_EQ(commands.toggleDetails, ID_NODE_TOGGLE_DETAILS);
    std::vector<std::string> menu;
    for (const ContextMenuEntry& entry : commands.contextMenu)
        menu.push_back(std::to_string(entry.command) + " " + entry.text.ToUtf8());
    // Pins numbers, order and wording together, so renumbering a command fails here. The entries
    // with command 0 have no text and part the copy commands, the expand and collapse pair, and
    // the details command. An ampersand marks the access key and a tab sets off the shortcut, as
    // usual in Windows menus.
    EXPECT_EQ(menu, (std::vector<std::string>{"57634 &Copy\tCtrl+C", "33002 Copy &Value", "33003 Copy &XML",
                                              "33004 Copy &Name", "33005 Copy &Path", "0 ", "33006 &Expand All Below",
                                              "33007 C&ollapse", "0 ", "33008 Show/Hide &Details\tF4"}));
}

TEST_F(NodeCommandsTest, ALastMatchIsForgottenWithItsDocument)
{
    // The first document's last match had no item of its own (the root stands for it); the
    // next document's search starts from its own selection, not from that match.
    Load("<r k='heron'><a>heron</a></r>");
    Request("heron");
    Command(ID_NODE_FIND_NEXT);
    EXPECT_EQ(Status(), "Found at /r/@k, shown in the details");
    Load("<r><a>heron</a></r>");
    // There is no new Request: the text set for the first document is still in the backend. The
    // empty status shows that the match was reached without wrapping.
    Command(ID_NODE_FIND_NEXT);
    EXPECT_EQ(SelectedChain(), "r > a > heron");
    EXPECT_EQ(Status(), "");
}

namespace {

struct RevealCase {
    const char* name;
    const char* needle;
    const char* selected;
};

class NodeRevealKinds : public NodeCommandsTest, public testing::WithParamInterface<RevealCase> {};

}  // namespace

// The empty status matters as much as the selection: it shows that the match has an item of its
// own and that the root does not stand in for it.
TEST_P(NodeRevealKinds, SelectsTheMatchesOwnItem)
{
    Load(
        "<!DOCTYPE r [<!ENTITY e 'from <b>the entity</b>'>]>"
        "<r><s><!--in a comment--><![CDATA[in cdata]]><?target in data?><?named?>&e;</s></r>");
    Request(GetParam().needle);
    Command(ID_NODE_FIND_NEXT);
    EXPECT_EQ(SelectedChain(), GetParam().selected);
    EXPECT_EQ(Status(), "");
}

// A comment or CDATA section is selected under its kind's label, and an instruction under its
// target, whether the match is in the target or in the data. Text from an entity lies below the
// reference's own item e, not directly below s.
INSTANTIATE_TEST_SUITE_P(Kinds, NodeRevealKinds,
                         testing::Values(RevealCase{"Comment", "a comment", "r > s > #comment"},
                                         RevealCase{"Cdata", "in cdata", "r > s > #cdata-section"},
                                         RevealCase{"InstructionData", "in data", "r > s > target"},
                                         RevealCase{"InstructionTarget", "named", "r > s > named"},
                                         RevealCase{"EntityText", "from", "r > s > e > from"},
                                         RevealCase{"InsideTheEntity", "the entity", "r > s > e > b > the entity"}),
                         [](const testing::TestParamInfo<RevealCase>& info) { return std::string(info.param.name); });

TEST_F(NodeCommandsTest, AMatchWithoutAnItemLeavesTheRootItemItsOwnCopiesAndDetails)
{
    // The root item stands for the prolog's comment in the search, not in what it copies or shows.
    Load("<!--heron--><r k='v'/>");
    Command(ID_NODE_TOGGLE_DETAILS);
    Request("heron");
    Command(ID_NODE_FIND_NEXT);
    EXPECT_EQ(Status(), "Reached the end; continued from the top; found at /comment(), shown in the details");
    EXPECT_EQ(SelectedChain(), "r");
    Command(ID_NODE_COPY_PATH);
    EXPECT_EQ(Clipboard(), "/r");
    // A comment does have a value to copy, so a disabled Copy Value shows that the command goes by
    // the root item and not by the last match.
    EXPECT_FALSE(IsEnabled(ID_NODE_COPY_VALUE));
    // The text still describes r, and the matched comment appears in its Document part. That is
    // where the status sends the reader.
    EXPECT_EQ(
        m_ui.DetailsText().ToUtf8(),
        "Element\nName: r\nPath: /r\nAttributes: 1\n  k=\"v\"\nChild nodes: 0\n\nDocument\nXML declaration: none\n"
        "Before the document element:\n  Comment: heron\nAfter the document element: nothing\n");
}
