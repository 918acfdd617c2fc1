// Faults found by fuzzing and by the hostile-input tables, each pinned down where it was found.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "DomTestSupport.h"
#include "HostileSupport.h"
#include "RepeatedStream.h"

// Fuzzing found that LeakSanitizer reported every stream a load keeps open for the run: they
// were held in a list that static destruction freed before the leak check at exit. A child
// process loads a file and exits normally; under the sanitizers a leak makes it exit non-zero.
TEST(Regression, TheStreamsHeldForTheRunAreNotLeakedAtExit)
{
    TempDir folder;
    const auto file = folder.Write("held.xml", "<held/>");
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const PrintResult result = PrintFile(file);
        std::exit(result.status == 0 && result.out == "0 held\n" ? 0 : 5);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// One token of hundreds of megabytes (an attribute value here) used to be scanned again from its
// start with every 256 KiB that arrived, which made a load take time quadratic in its length:
// about seven minutes for this one. Now it takes seconds; should the fault come back, it shows
// as this test running for minutes.
TEST(Regression, AnAttributeValueOfAQuarterGigabyteIsScannedInLinearTime)
{
    constexpr std::uint64_t kLength = std::uint64_t{256} << 20;
    constexpr std::uint64_t kUnit = 65536;
    auto* stream = new CRepeatedStream("<r a='", std::string(kUnit, 'v'), kLength / kUnit, "'/>");
    const LoadResult result = LoadFrom(stream);
    stream->Release();
    ASSERT_TRUE(result.succeeded) << result.reason;
    ComPtr<IXMLDOMNamedNodeMap> attributes;
    ComPtr<IXMLDOMNode> root = DocumentElement(result.document.Get());
    ASSERT_EQ(root->get_attributes(attributes.ReleaseAndGetAddressOf()), S_OK);
    ComPtr<IXMLDOMNode> value;
    ASSERT_EQ(attributes->get_item(0, value.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(TextOf(value.Get()).size(), kLength);
}

namespace {

// Shapes whose load took time quadratic in their size: every entity reference copied the
// namespace bindings in force with a check for shadowed prefixes (50,000 prefixes and 100
// references ran for more than five minutes), and each entity's small document scanned every
// attribute list of the document (9.8 MB: 152 s). Each loads in about a second now; should a
// fault come back, it shows as its row running for minutes. The trees are compared whole.
struct LinearCase {
    const char* name;
    std::string (*xml)();
    std::string (*dump)();
};
void PrintTo(const LinearCase& given, std::ostream* out) { *out << given.name; }

constexpr int kPrefixes = 50000;
constexpr int kTypes = 100000;

std::string ManyPrefixes(const std::string& content)
{
    std::string xml = "<!DOCTYPE r [<!ENTITY e '<p0:x/>'>]><r";
    for (int i = 0; i < kPrefixes; ++i) xml += " xmlns:p" + std::to_string(i) + "='urn:" + std::to_string(i) + "'";
    return xml + ">" + content + "</r>";
}

std::string ManyPrefixesDump(const std::string& content)
{
    std::string dump = "document #document\n  element r\n";
    for (int i = 0; i < kPrefixes; ++i)
        dump += "    attribute xmlns:p" + std::to_string(i) + "\n      text #text \"urn:" + std::to_string(i) + "\"\n";
    return dump + content;
}

std::string Repeated(int count, const std::function<std::string(int)>& piece)
{
    std::string text;
    for (int i = 0; i < count; ++i) text += piece(i);
    return text;
}

const LinearCase kLinearCases[] = {
    {"aHundredReferencesInScopeOfFiftyThousandPrefixes",
     [] { return ManyPrefixes(Repeated(100, [](int) { return std::string("&e;"); })); },
     [] {
         return ManyPrefixesDump(
             Repeated(100, [](int) { return std::string("    entityreference e\n      element p0:x\n"); }));
     }},
    {"aHundredReferencesEachWithABindingOfItsOwn",
     [] {
         return ManyPrefixes(
             Repeated(100, [](int i) { return "<a xmlns:p0='urn:a" + std::to_string(i) + "'>&e;</a>"; }));
     },
     [] {
         return ManyPrefixesDump(Repeated(100, [](int i) {
             return "    element a\n      attribute xmlns:p0\n        text #text \"urn:a" + std::to_string(i) +
                    "\"\n      entityreference e\n        element p0:x\n";
         }));
     }},
    {"anEntityAndAnAttributeListForEachOfAHundredThousandTypes",
     [] {
         return "<!DOCTYPE r [" +
                Repeated(kTypes, [](int i) { return "<!ATTLIST t" + std::to_string(i) + " a CDATA 'v'>"; }) +
                Repeated(kTypes,
                         [](int i) { return "<!ENTITY e" + std::to_string(i) + " '<t" + std::to_string(i) + "/>'>"; }) +
                "]><r>" + Repeated(kTypes, [](int i) { return "&e" + std::to_string(i) + ";"; }) + "</r>";
     },
     [] {
         return "document #document\n  element r\n" + Repeated(kTypes, [](int i) {
                    return "    entityreference e" + std::to_string(i) + "\n      element t" + std::to_string(i) +
                           "\n        attribute a\n          text #text \"v\"\n";
                });
     }},
};

class Regression_LinearTime : public testing::TestWithParam<LinearCase> {};

}  // namespace

TEST_P(Regression_LinearTime, LoadsTheWholeTree) { EXPECT_EQ(DumpXml(GetParam().xml()), GetParam().dump()); }

INSTANTIATE_TEST_SUITE_P(Cases, Regression_LinearTime, testing::ValuesIn(kLinearCases),
                         [](const testing::TestParamInfo<LinearCase>& info) { return info.param.name; });
