// Entity amplification: a small file whose entities stand for a huge text. The DOM parses each
// entity's replacement text once and shares it between its references, so such a file loads
// with memory bounded by a small multiple of the file; where the parser itself has to expand
// entities (in attribute values) it refuses beyond its amplification limit, with a reason.
// Peak memory is measured in a child process: the growth of its peak resident set over the load.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "DomTestSupport.h"
#include "HostileSupport.h"
#include "platform/xmldom/DomStore.h"
#include "platform/xmldom/ParseErrorCodes.h"

namespace {

constexpr bool kFreedMemoryIsHeldBack = kUnderAddressSanitizer;

// Nested definitions: level k refers to level k-1 `fanOut` times; the top level stands for
// fanOut^levels copies of "lol".
std::string Laughs(int levels, int fanOut)
{
    std::string xml = "<!DOCTYPE r [<!ENTITY l0 'lol'>";
    for (int level = 1; level <= levels; ++level) {
        xml += "<!ENTITY l" + std::to_string(level) + " '";
        for (int copy = 0; copy < fanOut; ++copy) xml += "&l" + std::to_string(level - 1) + ";";
        xml += "'>";
    }
    return xml + "]>";
}

// One entity of `entityBytes` letters, referenced `references` times in content.
std::string LargeEntity(std::size_t entityBytes, std::size_t references)
{
    std::string xml = "<!DOCTYPE r [<!ENTITY e '" + std::string(entityBytes, 'a') + "'>]><r>";
    xml.reserve(xml.size() + 3 * references + 8);
    for (std::size_t i = 0; i < references; ++i) xml += "&e;";
    return xml + "</r>";
}

// What a load cost: the growth of the peak resident set (KiB), and its outcome.
struct MeasuredLoad {
    long growthKiB = 0;
    bool succeeded = false;
    long code = 0;
    std::string reason;
};

MeasuredLoad MeasureLoad(const std::string& xml)
{
    const std::string answer = InChild("load", [&] {
        const long before = PeakResidentKiB();
        LoadResult result = LoadXml(xml);
        const long after = PeakResidentKiB();
        return std::to_string(after - before) + " " + (result.succeeded ? "1" : "0") + " " +
               std::to_string(result.code) + " " + result.reason;
    });
    MeasuredLoad measured;
    std::istringstream fields(answer);
    fields >> measured.growthKiB >> measured.succeeded >> measured.code;
    fields.ignore(1);
    std::getline(fields, measured.reason);
    // The figures, for the log: what the file stands for and what its load cost.
    std::printf("[ figures  ] file %zu bytes, peak grew by %ld KiB, %s\n", xml.size(), measured.growthKiB,
                measured.succeeded ? "loaded" : "refused");
    testing::Test::RecordProperty("peakGrowthKiB", std::to_string(measured.growthKiB));
    return measured;
}

// A small multiple of the file, plus a fixed allowance for the parser, the store's first pages
// and the sanitizers' bookkeeping.
long BoundKiB(std::size_t fileBytes, long multiple)
{
    return 24 * 1024 + multiple * static_cast<long>(fileBytes / 1024);
}

constexpr const char* kRefusal =
    "The document's entities expand to far more text than the document itself, so it was refused.";

}  // namespace

TEST(Amplification_NestedDefinitions, TheBillionLaughsLoadSharingEachEntityAndStaySmall)
{
    // 10^9 copies of "lol" in a file of about a kilobyte.
    const std::string xml = Laughs(9, 10) + "<r>&l9;</r>";
    const MeasuredLoad load = MeasureLoad(xml);
    EXPECT_TRUE(load.succeeded) << load.reason;
    EXPECT_LE(load.growthKiB, BoundKiB(xml.size(), 8)) << "an expanded tree would take gigabytes";
}

TEST(Amplification_NestedDefinitions, TheSharedContentIsWhatEachReferenceShows)
{
    LoadResult result = LoadXml(Laughs(3, 2) + "<r>&l3;</r>");
    ASSERT_TRUE(result.succeeded) << result.reason;
    EXPECT_EQ(TextOf(DocumentElement(result.document.Get()).Get()), "lollollollollollollollol");
}

// Content that names a prefix bound otherwise at each of its references reads otherwise at each:
// ten bindings at each of nine levels would make 10^9 readings. Each reading's small document
// counts towards the allowance for expansion, so the load is refused once that is spent: within
// the allowance (64 MiB of small documents) and what those documents hold.
TEST(Amplification_NestedDefinitions, ContentThatReadsOtherwiseAtEveryReferenceIsRefusedInBoundedMemory)
{
    std::string xml = "<!DOCTYPE r [<!ENTITY l0 '";
    for (int level = 1; level <= 9; ++level) xml += "<p" + std::to_string(level) + ":b/>";
    xml += "'>";
    for (int level = 1; level <= 9; ++level) {
        const std::string prefix = "p" + std::to_string(level);
        xml += "<!ENTITY l" + std::to_string(level) + " '";
        for (int copy = 0; copy < 10; ++copy)
            xml += "<" + prefix + ":a xmlns:" + prefix + "=\"urn:" + std::to_string(copy) + "\">&l" +
                   std::to_string(level - 1) + ";</" + prefix + ":a>";
        xml += "'>";
    }
    xml += "]><r>&l9;</r>";
    const MeasuredLoad load = MeasureLoad(xml);
    EXPECT_FALSE(load.succeeded);
    EXPECT_EQ(load.code, XmlParseError::kAmplificationLimit);
    EXPECT_EQ(load.reason, kRefusal);
    // Each reading's parser comes and goes; AddressSanitizer holds what they free back for a while.
    if (!kFreedMemoryIsHeldBack) {
        EXPECT_LE(load.growthKiB, BoundKiB(xml.size(), 16) + 2 * 64 * 1024);
    }
}

TEST(Amplification_NestedDefinitions, ThePrintModeShowsEveryCopyWithoutExpandingMemory)
{
    // 4^8 = 65536 copies: every item is printed, and printing consumes the items it wrote.
    TempDir folder;
    const auto file = folder.Write("laughs.xml", Laughs(8, 4) + "<r>&l8;</r>");
    const std::string answer = InChild("print", [&] {
        const long before = PeakResidentKiB();
        const CountedPrint printed = PrintCounting(file);
        const long after = PeakResidentKiB();
        return std::to_string(printed.status) + " " + std::to_string(printed.lines) + " " +
               std::to_string(after - before) + " " + printed.err;
    });
    std::istringstream fields(answer);
    int status = -1;
    std::size_t lines = 0;
    long growthKiB = 0;
    fields >> status >> lines >> growthKiB;
    std::printf("[ figures  ] printed %zu lines, peak grew by %ld KiB\n", lines, growthKiB);
    EXPECT_EQ(status, 0) << answer;
    // The root, the references of every level (1 + 4 + 16 + ... + 4^8) and one text per copy.
    std::size_t expected = 1;
    for (std::size_t level = 0, count = 1; level <= 8; ++level, count *= 4) expected += count;
    expected += 65536;
    EXPECT_EQ(lines, expected);
    // Were the items kept, the 152918 of them with their nodes would take tens of megabytes.
    // AddressSanitizer holds freed memory back for a while, so there the bound says nothing.
    if (!kFreedMemoryIsHeldBack) {
        EXPECT_LE(growthKiB, 16 * 1024) << "items are deleted once printed";
    }
}

TEST(Amplification_NestedDefinitions, TheWindowFillsOneLevelAtATime)
{
    TempDir folder;
    const auto file = folder.Write("laughs.xml", Laughs(9, 10) + "<r>&l9;</r>");
    AppDriver app;
    app.Run({file},
            [&](CMainFrame& frame) { EXPECT_EQ(AppDriver::Tree(frame), "0 r\n  3 l9\n    3 <placeholder>\n"); });
    EXPECT_TRUE(app.Messages().empty());
}

TEST(Amplification_LargeEntity, OneMegabyteReferencedTenThousandTimesIsStoredOnce)
{
    // Ten gigabytes of text if every reference were expanded.
    const std::string xml = LargeEntity(std::size_t{1} << 20, 10000);
    const MeasuredLoad load = MeasureLoad(xml);
    EXPECT_TRUE(load.succeeded) << load.reason;
    EXPECT_LE(load.growthKiB, BoundKiB(xml.size(), 8));
}

// Entity content is read once for each context in which it could read otherwise; siblings that
// declare the same binding give their references one context.
TEST(Amplification_LargeEntity, ElementsReferencedInTenThousandElementsThatDeclareAlikeAreStoredOnce)
{
    // A megabyte of elements in an entity, each reading of which would take a few megabytes.
    std::string xml = "<!DOCTYPE r [<!ENTITY e '";
    for (std::size_t i = 0; i < (std::size_t{1} << 20) / 8; ++i) xml += "<p:b/>  ";
    xml += "'>]><r>";
    for (int i = 0; i < 10000; ++i) xml += "<a xmlns:p='urn:p'>&e;</a>";
    xml += "</r>";
    // Read again for each reference, the content would spend the expansion allowed and be refused.
    const MeasuredLoad load = MeasureLoad(xml);
    EXPECT_TRUE(load.succeeded) << load.reason;
    if (!kFreedMemoryIsHeldBack) {
        EXPECT_LE(load.growthKiB, BoundKiB(xml.size(), 8));
    }
}

TEST(Amplification_LargeEntity, EveryReferenceShowsTheWholeText)
{
    LoadResult result = LoadXml(LargeEntity(1000, 3));
    ASSERT_TRUE(result.succeeded) << result.reason;
    ComPtr<IXMLDOMNode> root = DocumentElement(result.document.Get());
    int references = 0;
    for (ComPtr<IXMLDOMNode> child = FirstChild(root.Get()); child; child = NextSibling(child.Get())) {
        ++references;
        EXPECT_EQ(KindOf(child.Get()), "entityreference");
        EXPECT_EQ(TextOf(child.Get()), std::string(1000, 'a'));
    }
    EXPECT_EQ(references, 3);
}

TEST(Amplification_AttributeValues, AnEntityInAnAttributeWithinTheLimitLoads)
{
    EXPECT_EQ(DumpXml("<!DOCTYPE r [<!ENTITY e 'v'>]><r><e a='&e;&e;'/></r>"), DumpXml("<r><e a='vv'/></r>"));
}

namespace {

// A document refused for its amplification: the code and reason of the refusal, and the memory
// its load may take as a multiple of the file (BoundKiB).
struct RefusalCase {
    const char* name;
    std::string (*xml)();
    LONG code;
    std::string reason;
    long multiple;
};
void PrintTo(const RefusalCase& given, std::ostream* out) { *out << given.name; }

const RefusalCase kRefusalCases[] = {
    // The parser expands references in attribute values itself, and stops at its limit.
    {"nestedEntitiesInAnAttribute", [] { return Laughs(9, 10) + "<r><e a='&l9;'/></r>"; },
     XmlParseError::kAmplificationLimit, kRefusal, 8},
    // Refused after at most 16 times the file (and a threshold of 8 MiB) has been expanded.
    {"aLargeEntityRepeatedInAnAttribute",
     [] {
         std::string xml = "<!DOCTYPE r [<!ENTITY e '" + std::string(std::size_t{1} << 20, 'a') + "'>]><r a='";
         for (int i = 0; i < 10000; ++i) xml += "&e;";
         return xml + "'/>";
     },
     XmlParseError::kAmplificationLimit, kRefusal, 40},
    // Attributes inside shared content still count towards the limit: the content of w is parsed
    // once, on its own, and its attribute value expands l9 there.
    {"anAttributeInsideSharedContent",
     [] {
         std::string xml = Laughs(9, 10);
         xml.insert(xml.size() - 2, "<!ENTITY w \"<e a='&l9;'/>\">");
         return xml + "<r>&w;</r>";
     },
     XmlParseError::kEntityContent,
     std::string("The replacement text of the entity 'w' is not well-formed content: ") + kRefusal, 8},
};

class Amplification_Refusal : public testing::TestWithParam<RefusalCase> {};

}  // namespace

TEST_P(Amplification_Refusal, GivesItsCodeAndReasonInBoundedMemory)
{
    const RefusalCase& given = GetParam();
    const std::string xml = given.xml();
    const MeasuredLoad load = MeasureLoad(xml);
    EXPECT_FALSE(load.succeeded);
    EXPECT_EQ(load.code, given.code);
    EXPECT_EQ(load.reason, given.reason);
    EXPECT_LE(load.growthKiB, BoundKiB(xml.size(), given.multiple));
}

INSTANTIATE_TEST_SUITE_P(Cases, Amplification_Refusal, testing::ValuesIn(kRefusalCases),
                         [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// Defaulted attributes: one attribute list can give every element of its type thousands of
// attributes that no byte of the file stands for. A 199 KB file of 10,000 elements with 10,000
// defaults each took 7.5 GB and 47 s; a 1 MB file with one long default 4.2 GB before the store
// refused it. Defaults now count towards the same bound as entities: a fixed allowance, then
// sixteen times the file.
namespace {

constexpr const char* kDefaultsRefusal =
    "The document's attribute defaults expand to far more text than the document itself, so it was refused.";

// An attribute list for e with `count` defaults from `declaration` (given the index), then
// `elements` elements e, inside `before` and `after`.
std::string Defaulted(int count, const std::function<std::string(int)>& declaration, std::size_t elements,
                      const std::string& before = "<r>", const std::string& after = "</r>")
{
    std::string xml = "<!DOCTYPE r [<!ATTLIST e";
    for (int i = 0; i < count; ++i) xml += " " + declaration(i);
    xml += ">]>" + before;
    xml.reserve(xml.size() + 4 * elements + after.size());
    for (std::size_t i = 0; i < elements; ++i) xml += "<e/>";
    return xml + after;
}

std::string CdataDefault(int i) { return "a" + std::to_string(i) + " CDATA 'v'"; }

struct DefaultsCase {
    const char* name;
    std::string (*xml)();
};
void PrintTo(const DefaultsCase& given, std::ostream* out) { *out << given.name; }

const DefaultsCase kDefaultsCases[] = {
    {"tenThousandDefaultsOnTenThousandElements", [] { return Defaulted(10000, CdataDefault, 10000); }},
    {"oneLongDefaultOnEveryElement",
     [] {
         return Defaulted(
             1, [](int) { return "a CDATA '" + std::string(std::size_t{1} << 19, 'x') + "'"; }, 1u << 17);
     }},
    // Namespace declarations are attributes in the tree too.
    {"namespaceDeclarationsByDefault",
     [] {
         return Defaulted(
             10000, [](int i) { return "xmlns:p" + std::to_string(i) + " CDATA 'urn:" + std::to_string(i) + "'"; },
             10000);
     }},
    // Inside an entity's content the same lists apply.
    {"defaultsInsideEntityContent",
     [] {
         std::string xml = Defaulted(10000, CdataDefault, 0, "", "");
         std::string elements;
         for (int i = 0; i < 1000; ++i) elements += "<e/>";
         xml.insert(xml.size() - 2, "<!ENTITY x '" + elements + "'>");
         return xml + "<r>&x;</r>";
     }},
};

class Amplification_Defaults : public testing::TestWithParam<DefaultsCase> {};

}  // namespace

TEST_P(Amplification_Defaults, AreRefusedWithTheirReasonInBoundedMemory)
{
    const std::string xml = GetParam().xml();
    const MeasuredLoad load = MeasureLoad(xml);
    EXPECT_FALSE(load.succeeded);
    EXPECT_EQ(load.code, XmlParseError::kAmplificationLimit);
    EXPECT_EQ(load.reason, kDefaultsRefusal);
    // The allowance (64 MiB of expansion) in the store, sixteen times the file, the parser's own.
    EXPECT_LE(load.growthKiB, BoundKiB(xml.size(), 16) + 64 * 1024);
}

INSTANTIATE_TEST_SUITE_P(Cases, Amplification_Defaults, testing::ValuesIn(kDefaultsCases),
                         [](const testing::TestParamInfo<DefaultsCase>& info) { return info.param.name; });

TEST(Amplification_Defaults, DefaultsWithinTheBoundAreAllThere)
{
    LoadResult result = LoadXml(Defaulted(100, CdataDefault, 1000));
    ASSERT_TRUE(result.succeeded) << result.reason;
    std::size_t elements = 0;
    for (ComPtr<IXMLDOMNode> e = FirstChild(DocumentElement(result.document.Get()).Get()); e;
         e = NextSibling(e.Get())) {
        ComPtr<IXMLDOMNamedNodeMap> attributes;
        ASSERT_EQ(e->get_attributes(attributes.ReleaseAndGetAddressOf()), S_OK);
        LONG length = 0;
        attributes->get_length(&length);
        EXPECT_EQ(length, 100);
        ++elements;
    }
    EXPECT_EQ(elements, 1000u);
}
