// Loading through a stand-in DOM, for the paths a real parser never takes.
#include <optional>
#include <thread>

#include "platform/com/ComRuntime.h"
#include "xmltree/FakeDom.h"
#include "xmltree/ViewFixture.h"

// Registers FakeDocumentFactory for CLSID_DOMDocument, so the loader gets a document whose results
// a test sets through CurrentFakeScript(). A test arranges the script and the nodes below m_root,
// loads, then compares the tree, the message boxes or the recorded calls.
class StandInDom : public ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        m_registration.emplace(CLSID_DOMDocument, FakeDocumentFactory);
        // The script lives outside the fixture; a fresh one keeps an earlier test's results and
        // calls out of this one.
        CurrentFakeScript() = FakeDocumentScript{};
        m_root = FakeNode::Make(u"element", u"root");
        CurrentFakeScript().documentElement = m_root;
    }
    // The order matters: the items go first, while the view behind Tree() still exists, then the
    // fixture's own reference to the root. The node count is compared last, so a node that is
    // still held shows up as a failure.
    void TearDown() override
    {
        Tree().DeleteAllItems();
        m_root->Release();
        ViewFixture::TearDown();
        m_registration.reset();
        EXPECT_EQ(FakeNode::liveNodes, 0) << "every item gives its node back";
    }
    // The text never shows in the tree, since the nodes come from the script.
    BOOL Load() { return LoadText("<ignored/>"); }

    FakeNode* m_root = nullptr;
    std::optional<ScopedClassRegistration> m_registration;
};

// Comparing the whole vector pins the order as well as the calls: async must be off before load,
// or load could return before the document is complete.
TEST_F(StandInDom, TheLoaderSwitchesSafetyOffLoadsSynchronouslyFromAStream)
{
    ASSERT_EQ(Load(), TRUE);
    const FakeDocumentScript& script = CurrentFakeScript();
    EXPECT_EQ(script.calls, (std::vector<std::string>{"GetInterfaceSafetyOptions", "SetInterfaceSafetyOptions",
                                                      "async off", "load", "documentElement"}));
    EXPECT_EQ(script.setMask, INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA);
    EXPECT_EQ(script.setEnabled, 0u);
    EXPECT_EQ(script.sourceType, VT_UNKNOWN);
    EXPECT_TRUE(script.sourceWasStream);
}

// The first load meets a failing GetInterfaceSafetyOptions, the second a document without the
// safety interface. Both must still succeed.
TEST_F(StandInDom, UnreadableSafetyOptionsChangeNothingAndNoSafetyInterfaceIsNoObstacle)
{
    CurrentFakeScript().getSafetyResult = E_FAIL;
    ASSERT_EQ(Load(), TRUE);
    EXPECT_EQ(CurrentFakeScript().setMask, 0u) << "a mask of 0 changes no option";

    CurrentFakeScript().offersObjectSafety = false;
    // The first load left its calls in the script, and the comparison below is about the second
    // load alone.
    CurrentFakeScript().calls.clear();
    ASSERT_EQ(Load(), TRUE);
    EXPECT_EQ(CurrentFakeScript().calls, (std::vector<std::string>{"async off", "load", "documentElement"}));
}

struct SilentFailure {
    const char* name;
    void (*arrange)(FakeDocumentScript&);
};

class StandInDomSilentFailure : public StandInDom, public testing::WithParamInterface<SilentFailure> {};

// A tree is loaded first, so the empty dump shows that a failed load also removes the old items.
TEST_P(StandInDomSilentFailure, EndsTheLoadWithAnEmptyTreeAndNoMessage)
{
    ASSERT_EQ(LoadText("<shown><child/></shown>", "first.xml"), TRUE);  // through the stand-in, too
    GetParam().arrange(CurrentFakeScript());
    EXPECT_EQ(Load(), FALSE);
    EXPECT_EQ(Dump(), "");
    EXPECT_TRUE(m_userInterface.MessageBoxes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StandInDomSilentFailure,
    testing::Values(SilentFailure{"loadFails", [](FakeDocumentScript& script) { script.loadResult = E_FAIL; }},
                    SilentFailure{"loadOutOfMemory",
                                  [](FakeDocumentScript& script) { script.loadResult = E_OUTOFMEMORY; }}),
    [](const testing::TestParamInfo<SilentFailure>& info) { return info.param.name; });

TEST_F(StandInDom, NoDocumentOrNoComEndsTheLoadSilently)
{
    ASSERT_EQ(Load(), TRUE);
    {
        // The inner scope limits the failing factory to this one load, so the thread below fails
        // for its own reason.
        ScopedClassRegistration failing(CLSID_DOMDocument, FailingDocumentFactory);
        EXPECT_EQ(Load(), FALSE);
        EXPECT_EQ(Dump(), "");
    }
    // COM refuses a thread that was set up for another threading model.
    BOOL result = TRUE;
    // COM's threading model is set per thread, so the test's own thread is not disturbed. join()
    // comes before result is read, and the initial TRUE shows that FALSE came from the load.
    std::thread([&] {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        result = m_view->LoadXmlFile(CString(WidePath(m_folder.Write("x.xml", "<x/>"))));
    }).join();
    EXPECT_EQ(result, FALSE);
    EXPECT_TRUE(m_userInterface.MessageBoxes().empty());
}

TEST_F(StandInDom, SuccessWithoutADocumentElementShowsEmptyDocument)
{
    for (HRESULT elementResult : {S_OK, E_FAIL}) {
        m_userInterface.ClearMessageBoxes();
        CurrentFakeScript().documentElement = nullptr;
        CurrentFakeScript().documentElementResult = elementResult;
        EXPECT_EQ(Load(), FALSE);
        ASSERT_EQ(m_userInterface.MessageBoxes().size(), 1u);
        EXPECT_EQ(m_userInterface.MessageBoxes()[0].text, u"Empty document!");
        EXPECT_EQ(m_userInterface.MessageBoxes()[0].caption, u"Error Loading XML");
        EXPECT_EQ(m_userInterface.MessageBoxes()[0].type, 0x30u);
    }
}

// VARIANT_TRUE is -1, so a flag of 1 passes only when the loader compares with zero and not with
// VARIANT_TRUE.
TEST_F(StandInDom, AnySuccessFlagOtherThanZeroCountsAndZeroShowsTheParseError)
{
    CurrentFakeScript().loadSuccess = 1;
    EXPECT_EQ(Load(), TRUE);

    CurrentFakeScript().loadSuccess = VARIANT_FALSE;
    // The code has its top bit set and is negative as a LONG; the message must still show it as
    // eight hex digits without a sign.
    CurrentFakeScript().errorCode = static_cast<LONG>(0xC00CE558);
    CurrentFakeScript().errorLine = 12;
    CurrentFakeScript().errorPosition = 7;
    CurrentFakeScript().errorReason = u"Something is wrong.";
    EXPECT_EQ(Load(), FALSE);
    ASSERT_EQ(m_userInterface.MessageBoxes().size(), 1u);
    EXPECT_EQ(m_userInterface.MessageBoxes()[0].text,
              u"Error 0xC00CE558 on line 12, position 7\r\nReason: Something is wrong.");
}

// Case matters: "element" gives image 1, and "text" gives 2 with the node's text as label, while
// "Element" and "TEXT" get image 3 and the node name, as "entityreference" does. A comment gets 5
// and its name, not its content.
TEST_F(StandInDom, KindNamesAreComparedExactly)
{
    m_root->Append(FakeNode::Make(u"element", u"lower"));
    m_root->Append(FakeNode::Make(u"Element", u"upper"));
    m_root->Append(FakeNode::Make(u"text", u"#text", u"the text"));
    m_root->Append(FakeNode::Make(u"TEXT", u"#text", u"shouted"));
    m_root->Append(FakeNode::Make(u"comment", u"#comment", u"hidden content"));
    m_root->Append(FakeNode::Make(u"entityreference", u"ent"))->Append(FakeNode::Make(u"text", u"#text", u"x"));
    ASSERT_EQ(Load(), TRUE);
    EXPECT_EQ(Children(Root()), "1 lower\n3 upper\n2 the text\n3 #text\n5 #comment\n3 ent\n");
}

// E_FAIL from a node call ends the step that made it, and the load still returns TRUE. The first
// half spoils the walk over siblings, the second the first child of an expanded item.
TEST_F(StandInDom, FailingNodeCallsEndTheirPartQuietly)
{
    FakeNode* first = m_root->Append(FakeNode::Make(u"element", u"first"));
    m_root->Append(FakeNode::Make(u"element", u"never reached"));
    first->nextSiblingResult = E_FAIL;
    first->AppendAttribute(FakeNode::Make(u"attribute", u"kept"));
    FakeNode* noMap = m_root->Append(FakeNode::Make(u"element", u"no map"));
    noMap->attributesResult = E_FAIL;
    ASSERT_EQ(Load(), TRUE);
    EXPECT_EQ(Children(Root()), "1 first\n") << "a failed nextSibling ends the walk";

    FakeNode* orphan = FakeNode::Make(u"element", u"parent");
    orphan->Append(FakeNode::Make(u"text", u"#text", u"child"));
    orphan->firstChildResult = E_FAIL;
    orphan->AppendAttribute(FakeNode::Make(u"attribute", u"a"));
    // The first tree's root is given up and m_root points to the new one, so TearDown releases the
    // right node.
    m_root->Release();
    m_root = FakeNode::Make(u"element", u"root");
    m_root->Append(orphan);
    CurrentFakeScript().documentElement = m_root;
    ASSERT_EQ(Load(), TRUE);
    HTREEITEM parent = Find(Root(), u"parent");
    // The load leaves a placeholder below the parent; expanding replaces it with the children, and
    // firstChild fails at that moment.
    Tree().Expand(parent, TVE_EXPAND);
    EXPECT_EQ(Children(parent), "4 a\n") << "the placeholder goes; the attribute items stay";
}

// Memory that runs short while a level is filled: the items made so far stay, and one box says
// that the tree is incomplete below the item being filled, so no partial level passes for whole.
struct Shortage {
    const char* name;
    // Builds the root's children and spoils one call; returns the label of the item to expand
    // after the load, or null when the load's own fill of the root meets the shortage.
    const char16_t* (*arrange)(FakeNode& root);
    const char* shown;  // the children of the root, or of the item expanded
    // The label quoted in the message: the item whose level was being filled, even when the
    // failing call was made on one of its children.
    const char* filled;
};

void PrintTo(const Shortage& row, std::ostream* out) { *out << row.name; }

class StandInDomShortage : public StandInDom, public testing::WithParamInterface<Shortage> {};

// A shortage among the nodes does not fail the load, unlike E_OUTOFMEMORY from the document's
// load: Load() returns TRUE and the box carries the news.
TEST_P(StandInDomShortage, KeepsWhatWasMadeAndSaysTheTreeIsIncomplete)
{
    const char16_t* expand = GetParam().arrange(*m_root);
    ASSERT_EQ(Load(), TRUE);
    HTREEITEM filled = Root();
    if (expand) {
        EXPECT_TRUE(m_userInterface.MessageBoxes().empty()) << "the load's own fill went well";
        filled = Find(Root(), expand);
        ASSERT_NE(filled, nullptr);
        Tree().Expand(filled, TVE_EXPAND);
    }
    EXPECT_EQ(Children(filled), GetParam().shown);
    ASSERT_EQ(m_userInterface.MessageBoxes().size(), 1u);
    const MessageBoxRecord& box = m_userInterface.MessageBoxes()[0];
    EXPECT_EQ(box.text.ToUtf8(), std::string("The tree is incomplete: there was not enough memory to show every item "
                                             "below \u201C") +
                                     GetParam().filled + "\u201D.");
    EXPECT_EQ(box.caption, u"Error Loading XML");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StandInDomShortage,
    testing::Values(Shortage{"nextSibling",
                             [](FakeNode& root) -> const char16_t* {
                                 root.Append(FakeNode::Make(u"element", u"first"))->nextSiblingResult = E_OUTOFMEMORY;
                                 root.Append(FakeNode::Make(u"element", u"lost"));
                                 return nullptr;
                             },
                             "1 first\n", "root"},
                    Shortage{"attributes",
                             [](FakeNode& root) -> const char16_t* {
                                 // The element loses its attribute items but stays in the tree,
                                 // and the walk goes on to "after".
                                 FakeNode* element = root.Append(FakeNode::Make(u"element", u"e"));
                                 element->AppendAttribute(FakeNode::Make(u"attribute", u"lost"));
                                 element->attributesResult = E_OUTOFMEMORY;
                                 root.Append(FakeNode::Make(u"element", u"after"));
                                 return nullptr;
                             },
                             "1 e\n1 after\n", "root"},
                    Shortage{"text",
                             [](FakeNode& root) -> const char16_t* {
                                 // The item is made with an empty label, which is why the expected
                                 // line ends in a space.
                                 root.Append(FakeNode::Make(u"text", u"#text", u"lost"))->textResult = E_OUTOFMEMORY;
                                 return nullptr;
                             },
                             "2 \n", "root"},
                    Shortage{"firstChildOnExpansion",
                             [](FakeNode& root) -> const char16_t* {
                                 FakeNode* parent = root.Append(FakeNode::Make(u"element", u"parent"));
                                 parent->Append(FakeNode::Make(u"text", u"#text", u"lost"));
                                 parent->firstChildResult = E_OUTOFMEMORY;
                                 return u"parent";
                             },
                             "", "parent"}),
    [](const testing::TestParamInfo<Shortage>& info) { return info.param.name; });

// The counter is static, so the test compares with a reading taken after the load. The first
// expansion adds 1, the collapse and the second expansion add 0.
TEST_F(StandInDom, AFilledItemIsNeverAskedForChildrenAgain)
{
    FakeNode* parent = m_root->Append(FakeNode::Make(u"element", u"parent"));
    parent->Append(FakeNode::Make(u"text", u"#text", u"child"));
    ASSERT_EQ(Load(), TRUE);
    HTREEITEM item = Find(Root(), u"parent");
    const int callsBefore = FakeNode::firstChildCalls;
    Tree().Expand(item, TVE_EXPAND);
    Tree().Expand(item, TVE_COLLAPSE);
    Tree().Expand(item, TVE_EXPAND);
    EXPECT_EQ(FakeNode::firstChildCalls, callsBefore + 1);
    EXPECT_EQ(Children(item), "2 child\n");
}
