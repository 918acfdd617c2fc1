// Sizes no one writes by hand: nesting a million deep, a million attributes on one element, a
// million siblings, and names and texts of 100 MB. Each loads (nothing recurses in the depth, no
// count overflows) and shows the tree it must, in the print mode and in the window.
#include <gtest/gtest.h>

#include "DomTestSupport.h"
#include "HostileSupport.h"
#include "platform/framework/TreeView.h"
#include "shell/MainFrame.h"
#include "support/GeneratedXml.h"
#include "support/TreeDump.h"

namespace {

// Builds oversized documents in memory, passes them to the loader, the print mode or the window,
// and compares the result with totals worked out by hand. PrintCounting supplies line and byte
// counts and the start of the output, so a print of 100 MB is checked by arithmetic. An expected
// line is two spaces per level, a number, a space, the label and a newline. The number is 0 for
// the root, 1 for an element, 2 for text, 3 for CDATA or an instruction, 4 for an attribute and 5
// for a comment.
constexpr int kMillion = 1000000;
constexpr std::size_t kHundredMegabytes = std::size_t{100} << 20;

// The names a0, a1 and so on must differ, since XML refuses a repeated attribute name on one
// element. At a million the longest piece, a999999 with its one-digit value and the leading space,
// takes 12 characters, so reserving 14 for each leaves room for the tags around them.
std::string ManyAttributes(int count, std::string_view element)
{
    std::string xml = "<r><" + std::string(element);
    xml.reserve(static_cast<std::size_t>(count) * 14);
    for (int i = 0; i < count; ++i) xml += " a" + std::to_string(i) + "='" + std::to_string(i % 10) + "'";
    return xml + "/></r>";
}

// A sibling takes 4 characters and the root's two tags 7 together, so the reserved size holds the
// whole text without growing.
std::string ManySiblings(int count)
{
    std::string xml = "<r>";
    xml.reserve(static_cast<std::size_t>(count) * 4 + 8);
    for (int i = 0; i < count; ++i) xml += "<c/>";
    return xml + "</r>";
}

class Scale : public testing::Test {
protected:
    std::filesystem::path Write(std::string_view xml) { return m_folder.Write("large.xml", xml); }
    TempDir m_folder;
};

}  // namespace

TEST_F(Scale, NestingAMillionDeepPrintsItsFirstLevels)
{
    // The limit of 3 counts levels below the root, so four lines come out of a million.
    const PrintResult result = PrintFile(Write(Nested(kMillion, "deepest")), 3);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "0 d\n  1 d\n    1 d\n      1 d\n");
    EXPECT_EQ(result.err, "");
}

TEST_F(Scale, NestingAMillionDeepOpensInTheWindowAndExpandsFromThere)
{
    const auto file = Write(Nested(kMillion, "deepest"));
    AppDriver app;
    // The second level is filled in and its own child is still a placeholder: the window adds
    // deeper items on expansion, not at the load.
    app.Run({file}, [&](CMainFrame& frame) { EXPECT_EQ(AppDriver::Tree(frame), "0 d\n  1 d\n    1 <placeholder>\n"); });
    EXPECT_TRUE(app.Messages().empty());
}

TEST_F(Scale, NestingAMillionDeepGivesItsTextWithoutRecursion)
{
    LoadResult result = LoadXml(Nested(kMillion, "deepest"));
    ASSERT_TRUE(result.succeeded) << result.reason;
    EXPECT_EQ(TextOf(DocumentElement(result.document.Get()).Get()), "deepest");
}

TEST_F(Scale, NestingAMillionDeepLeftOpenSaysWhichElementIsOpen)
{
    std::string xml;
    for (int i = 0; i < kMillion; ++i) xml += "<d>";
    const PrintResult result = PrintFile(Write(xml));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    // A million start tags of 3 characters fill positions 1 to 3000000; the error stands one past
    // the last of them.
    EXPECT_EQ(result.err,
              "Error 0xC00CE503 on line 1, position 3000001\r\nReason: The document ends before the end tag of <d>.\n");
}

TEST_F(Scale, AMillionAttributesOnOneElementAreAllListed)
{
    const CountedPrint printed = PrintCounting(Write(ManyAttributes(kMillion, "e")));
    EXPECT_EQ(printed.status, 0) << printed.err;
    // The root, the element, and each attribute with its value.
    EXPECT_EQ(printed.lines, 2u + 2u * kMillion);
    // 37 is the length of the expected start: lines of 4, 6, 9 and 10 characters, then 8 of the
    // fifth.
    EXPECT_EQ(printed.head.substr(0, 37), "0 r\n  1 e\n    4 a0\n      2 0\n    4 a1");
}

TEST_F(Scale, AMillionAttributesOnTheRootShowNothingButTheRoot)
{
    std::string xml = ManyAttributes(kMillion, "e");
    // Unwraps the element to make it the root: 5 characters go from the front (the root's tag and
    // the start of the element) and 6 from the end. The 5 holds only for a one-letter element
    // name.
    xml = "<e" + xml.substr(5, xml.size() - 5 - 6) + "/>";
    const PrintResult result = PrintFile(Write(xml));
    EXPECT_EQ(result.status, 0) << result.err.substr(0, 300);
    EXPECT_EQ(result.out, "0 e\n");
}

TEST_F(Scale, AMillionAttributesAllStandInTheWindowAfterTheLoad)
{
    const auto file = Write(ManyAttributes(kMillion, "e"));
    AppDriver app;
    app.Run({file}, [&](CMainFrame& frame) {
        auto* view = DYNAMIC_DOWNCAST(CTreeView, frame.GetActiveView());
        const CTreeCtrl tree = view->GetTreeCtrl();
        const HTREEITEM element = tree.GetChildItem(tree.GetRootItem());
        EXPECT_EQ(tree.GetItemText(element), u"e");
        int attributes = 0;
        HTREEITEM last = nullptr;
        // The element is not expanded first, so its attribute items must already be there when the
        // frame is handed over.
        for (HTREEITEM item = tree.GetChildItem(element); item; item = tree.GetNextSiblingItem(item)) {
            ++attributes;
            last = item;
        }
        EXPECT_EQ(attributes, kMillion);
        // A failed ASSERT leaves only this lambda; the check of the messages after Run still
        // happens.
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(tree.GetItemText(last), u"a999999");
        tree.Expand(last, TVE_EXPAND);
        EXPECT_EQ(DumpSubtree(view->m_hWnd, last), "4 a999999\n  2 9\n");
    });
    EXPECT_TRUE(app.Messages().empty());
}

TEST_F(Scale, AMillionSiblingsArePrintedInOrder)
{
    const CountedPrint printed = PrintCounting(Write(ManySiblings(kMillion)));
    EXPECT_EQ(printed.status, 0) << printed.err;
    EXPECT_EQ(printed.lines, 1u + kMillion);
    // The root's line has 4 bytes and a sibling's 6, which makes 6000004.
    EXPECT_EQ(printed.bytes, 4u + 6u * kMillion);
}

TEST_F(Scale, AMillionSiblingsAllStandInTheWindowAfterTheLoad)
{
    const auto file = Write(ManySiblings(kMillion));
    AppDriver app;
    app.Run({}, [&](CMainFrame& frame) {
        app.OpenThroughDialog(frame, file);
        const std::string tree = AppDriver::Tree(frame);
        EXPECT_EQ(tree.size(), 4u + 6u * kMillion);
        EXPECT_EQ(tree.substr(0, 16), "0 r\n  1 c\n  1 c\n");
    });
    EXPECT_TRUE(app.Messages().empty());
}

TEST_F(Scale, AHundredMegabyteElementNameIsTheRootsLabel)
{
    const std::string name = "n" + std::string(kHundredMegabytes, 'x');
    const CountedPrint printed = PrintCounting(Write("<" + name + "><child/></" + name + ">"));
    EXPECT_EQ(printed.status, 0) << printed.err;
    EXPECT_EQ(printed.lines, 2u);
    // The root's line is 2 bytes, the name and a newline; the child's line is 10 bytes with its
    // indent.
    EXPECT_EQ(printed.bytes, 2 + name.size() + 1 + 10);
    EXPECT_EQ(printed.head.substr(0, 6), "0 nxxx");
}

TEST_F(Scale, AHundredMegabyteTextAttributeCommentAndCdataArePrintedWhole)
{
    const std::string big(kHundredMegabytes, 'y');
    const CountedPrint printed = PrintCounting(
        Write("<r><e a='" + big + "'/>" + big + "<!--" + big + "--><![CDATA[" + big + "]]><?pi " + big + "?></r>"));
    EXPECT_EQ(printed.status, 0) << printed.err;
    // e, its attribute a with the value, the text; the comment, CDATA and PI are labelled by kind.
    EXPECT_EQ(printed.lines, 8u);
    // The big text is in the file five times but in the print twice, as the attribute's value and
    // as the text. The short parts add up to 71 bytes, so the total is 209715271.
    EXPECT_EQ(printed.bytes,
              std::string("0 r\n  1 e\n    4 a\n      2 \n  2 \n  5 #comment\n  3 #cdata-section\n  3 pi\n").size() +
                  2 * big.size());
}

TEST_F(Scale, AHundredMegabyteNameOpensInTheWindow)
{
    const std::string name(kHundredMegabytes, 'w');
    const auto file = Write("<r><" + name + "/></r>");
    AppDriver app;
    app.Run({file}, [&](CMainFrame& frame) { EXPECT_EQ(AppDriver::Tree(frame), "0 r\n  1 " + name + "\n"); });
    EXPECT_TRUE(app.Messages().empty());
}
