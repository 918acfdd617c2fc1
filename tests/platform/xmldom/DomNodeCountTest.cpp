// Node objects' reference counts, which the store keeps beside the objects: the answers of
// AddRef and Release for every form of node and up through the table that takes large counts,
// blocks that come back to new objects, and objects that outlive the load they came from.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <tuple>
#include <vector>

#include "DomTestSupport.h"
#include "platform/xmldom/DomStore.h"

namespace {

// An element with an attribute, and an element reached through an entity reference (an object
// with a `via`).
constexpr const char* kDocument = "<!DOCTYPE r [<!ENTITY x '<e a=\"1\">t</e>'>]><r b='v'>&x;<s/></r>";

ComPtr<IXMLDOMNode> FirstAttribute(IXMLDOMNode* element)
{
    ComPtr<IXMLDOMNamedNodeMap> attributes;
    if (element->get_attributes(attributes.ReleaseAndGetAddressOf()) != S_OK) return {};
    ComPtr<IXMLDOMNode> attribute;
    attributes->get_item(0, attribute.ReleaseAndGetAddressOf());
    return attribute;
}

struct NodeWalk {
    const char* name;
    ComPtr<IXMLDOMNode> (*walk)(IXMLDOMDocument* document);
    const char* nodeName;
};

const NodeWalk kWalks[] = {
    {"Element", [](IXMLDOMDocument* d) { return DocumentElement(d); }, "r"},
    {"Attribute", [](IXMLDOMDocument* d) { return FirstAttribute(DocumentElement(d).Get()); }, "b"},
    {"AttributeText", [](IXMLDOMDocument* d) { return FirstChild(FirstAttribute(DocumentElement(d).Get()).Get()); },
     "#text"},
    {"ThroughAnEntityReference",
     [](IXMLDOMDocument* d) { return FirstChild(FirstChild(DocumentElement(d).Get()).Get()); }, "e"},
};

// The counts around where the slab's byte gives way to the store's table.
const ULONG kCounts[] = {2, 253, 254, 255, 1000};

class DomNodeCount : public testing::TestWithParam<std::tuple<NodeWalk, ULONG>> {};

TEST_P(DomNodeCount, AddRefAndReleaseAnswerEveryCountAndTheLastReleaseFreesTheStore)
{
    const auto& [walk, references] = GetParam();
    const long before = CDomStore::LiveCount();
    ComPtr<IXMLDOMNode> node;
    {
        LoadResult result = LoadXml(kDocument);
        ASSERT_TRUE(result.succeeded) << result.reason;
        node = walk.walk(result.document.Get());
    }
    ASSERT_TRUE(node);
    IXMLDOMNode* object = node.Get();
    for (ULONG count = 2; count <= references; ++count) ASSERT_EQ(object->AddRef(), count);
    EXPECT_EQ(NameOf(object), walk.nodeName);
    for (ULONG count = references - 1; count >= 1; --count) ASSERT_EQ(object->Release(), count);
    // Back in the slab, the count goes on from where it is.
    EXPECT_EQ(object->AddRef(), 2u);
    EXPECT_EQ(object->Release(), 1u);
    EXPECT_EQ(NameOf(object), walk.nodeName);
    EXPECT_EQ(CDomStore::LiveCount(), before + 1);
    node.Reset();
    EXPECT_EQ(CDomStore::LiveCount(), before);
}

INSTANTIATE_TEST_SUITE_P(Forms, DomNodeCount, testing::Combine(testing::ValuesIn(kWalks), testing::ValuesIn(kCounts)),
                         [](const testing::TestParamInfo<std::tuple<NodeWalk, ULONG>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::to_string(std::get<1>(info.param));
                         });

// The count is what several threads may change at once: references taken and given back on four
// threads, to and fro across the threshold of the table, leave it where it began.
TEST(DomNodeObjects, CountsChangedOnSeveralThreadsAtOnceComeOutExact)
{
    LoadResult result = LoadXml(kDocument);
    ASSERT_TRUE(result.succeeded) << result.reason;
    ComPtr<IXMLDOMNode> node = DocumentElement(result.document.Get());
    IXMLDOMNode* object = node.Get();
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 4; ++thread) {
        threads.emplace_back([object] {
            for (int round = 0; round < 200; ++round) {
                for (int i = 0; i < 100; ++i) object->AddRef();
                for (int i = 0; i < 100; ++i) object->Release();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(object->AddRef(), 2u);
    EXPECT_EQ(object->Release(), 1u);
    EXPECT_EQ(NameOf(object), "r");
}

// A freed block, handed to a new object, carries nothing of the object before: neither its
// node, nor its `via`, nor a count that had moved to the table.
TEST(DomNodeObjects, BlocksFreedComeBackAsNewObjectsWithNothingOfTheOld)
{
    LoadResult result = LoadXml(kDocument);
    ASSERT_TRUE(result.succeeded) << result.reason;
    std::vector<const void*> freed;
    {
        ComPtr<IXMLDOMNode> inside = FirstChild(FirstChild(DocumentElement(result.document.Get()).Get()).Get());
        ComPtr<IXMLDOMNode> attribute = FirstAttribute(DocumentElement(result.document.Get()).Get());
        ASSERT_TRUE(inside && attribute);
        const std::vector<ComPtr<IXMLDOMNode>> copies(300, inside);
        freed = {inside.Get(), attribute.Get()};
    }
    std::vector<ComPtr<IXMLDOMNode>> fresh;
    fresh.push_back(DocumentElement(result.document.Get()));
    fresh.push_back(NextSibling(FirstChild(fresh[0].Get()).Get()));
    fresh.push_back(FirstChild(FirstAttribute(fresh[0].Get()).Get()));
    ASSERT_TRUE(fresh[0] && fresh[1] && fresh[2]);
    EXPECT_TRUE(std::any_of(fresh.begin(), fresh.end(), [&](const ComPtr<IXMLDOMNode>& node) {
        return std::find(freed.begin(), freed.end(), node.Get()) != freed.end();
    })) << "no freed block was used again";
    EXPECT_EQ(NameOf(fresh[0].Get()), "r");
    EXPECT_EQ(NameOf(fresh[1].Get()), "s");
    EXPECT_EQ(NameOf(Parent(fresh[1].Get()).Get()), "r");
    EXPECT_EQ(TextOf(fresh[2].Get()), "v");
    EXPECT_EQ(NameOf(Parent(fresh[2].Get()).Get()), "b");
    for (const ComPtr<IXMLDOMNode>& node : fresh) {
        EXPECT_EQ(node->AddRef(), 2u);
        EXPECT_EQ(node->Release(), 1u);
    }
}

// A load into the same document replaces its store; node objects of the first load, whatever
// their form or count, go on answering from it, and it goes with the last of them.
TEST(DomNodeObjects, ObjectsOfAnUnloadedDocumentKeepItUntilTheLastGoes)
{
    const long before = CDomStore::LiveCount();
    LoadResult result = LoadXml(kDocument);
    ASSERT_TRUE(result.succeeded) << result.reason;
    ComPtr<IXMLDOMNode> element = DocumentElement(result.document.Get());
    ComPtr<IXMLDOMNode> inside = FirstChild(FirstChild(element.Get()).Get());
    ComPtr<IXMLDOMNode> attributeText = FirstChild(FirstAttribute(element.Get()).Get());
    std::vector<ComPtr<IXMLDOMNode>> copies(300, element);

    VARIANT_BOOL ok = VARIANT_FALSE;
    ASSERT_EQ(LoadInto(result.document.Get(), "<other/>", &ok), S_OK);
    EXPECT_EQ(NameOf(DocumentElement(result.document.Get()).Get()), "other");
    EXPECT_EQ(CDomStore::LiveCount(), before + 2);

    result.document.Reset();
    EXPECT_EQ(CDomStore::LiveCount(), before + 1);
    EXPECT_EQ(NameOf(Parent(inside.Get()).Get()), "x");
    EXPECT_EQ(TextOf(attributeText.Get()), "v");
    element.Reset();
    copies.clear();
    EXPECT_EQ(NameOf(Parent(Parent(inside.Get()).Get()).Get()), "r");
    attributeText.Reset();
    EXPECT_EQ(CDomStore::LiveCount(), before + 1);
    inside.Reset();
    EXPECT_EQ(CDomStore::LiveCount(), before);
}

}  // namespace
