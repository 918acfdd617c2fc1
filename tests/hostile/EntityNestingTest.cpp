// Chains of entities, each referring to the next. The parser expands a reference in an attribute
// value or an attribute's default by recursion, one level per entity of the chain: a chain of
// about 100,000 overflowed the stack (10,000 and 50,000 loaded). A load now runs on a stack that
// holds about a million levels, and a document that declares more entities that refer to others
// than its stack holds is refused before anything is expanded. Each load runs in a child
// process, so that a crash fails the test rather than ending the run.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

#include "DomTestSupport.h"
#include "HostileSupport.h"
#include "platform/xmldom/ExpansionStack.h"
#include "platform/xmldom/ParseErrorCodes.h"

namespace {


enum class Use { AttributeValue, AttributeDefault, Content };

// Entities e0 ... e<length>, each but the last referring to the next, declared from the first
// (each refers to one not declared yet) or from the last; `use` refers to e0.
std::string Chain(std::size_t length, bool fromTheFirst, Use use)
{
    std::string xml = "<!DOCTYPE r [";
    xml.reserve(length * 32);
    const auto declare = [&](std::size_t i) {
        xml += "<!ENTITY e" + std::to_string(i) + " '&e" + std::to_string(i + 1) + ";'>";
    };
    if (fromTheFirst) {
        for (std::size_t i = 0; i < length; ++i) declare(i);
    } else {
        for (std::size_t i = length; i-- > 0;) declare(i);
    }
    xml += "<!ENTITY e" + std::to_string(length) + " 'end'>";
    switch (use) {
    case Use::AttributeValue: return xml + "]><r a='&e0;'/>";
    case Use::AttributeDefault: return xml + "<!ATTLIST r a CDATA '&e0;'>]><r/>";
    case Use::Content: return xml + "]><r>&e0;</r>";
    }
    return xml;
}

// What a load in a child process gave: its code, line, position and reason, or the text of the
// document element after a success.
std::string LoadInChild(
    const std::string& xml, const std::function<void()>& before = [] {})
{
    return InChild("load", [&] {
        before();
        const LoadResult result = LoadXml(xml);
        if (!result.succeeded) {
            char code[16];
            std::snprintf(code, sizeof(code), "0x%.8X", static_cast<unsigned>(result.code));
            return std::string(code) + " " + std::to_string(result.line) + ":" + std::to_string(result.position) + " " +
                   result.reason;
        }
        ComPtr<IXMLDOMNode> root = DocumentElement(result.document.Get());
        ComPtr<IXMLDOMNamedNodeMap> attributes;
        ComPtr<IXMLDOMNode> attribute;
        std::string value;
        if (root->get_attributes(attributes.ReleaseAndGetAddressOf()) == S_OK &&
            attributes->get_item(0, attribute.ReleaseAndGetAddressOf()) == S_OK)
            value = TextOf(attribute.Get());
        return "loaded a=" + value + " text=" + TextOf(root.Get());
    });
}

struct ChainCase {
    const char* name;
    std::size_t length;
    bool fromTheFirst;
    Use use;
    const char* outcome;
};
void PrintTo(const ChainCase& given, std::ostream* out) { *out << given.name; }

const ChainCase kChainCases[] = {
    {"inAnAttributeValue", 100000, false, Use::AttributeValue, "loaded a=end text="},
    {"inAnAttributeValueDeclaredFromTheFirst", 100000, true, Use::AttributeValue, "loaded a=end text="},
    {"inAnAttributeDefault", 100000, false, Use::AttributeDefault, "loaded a=end text="},
    // Content is read entity by entity, without recursion.
    {"inContent", 100000, true, Use::Content, "loaded a= text=end"},
};

class EntityNesting_Chain : public testing::TestWithParam<ChainCase> {};

}  // namespace

TEST_P(EntityNesting_Chain, LoadsWithoutOverflowingTheStack)
{
    const ChainCase& given = GetParam();
    EXPECT_EQ(LoadInChild(Chain(given.length, given.fromTheFirst, given.use)), given.outcome);
}

INSTANTIATE_TEST_SUITE_P(Cases, EntityNesting_Chain, testing::ValuesIn(kChainCases),
                         [](const testing::TestParamInfo<ChainCase>& info) { return info.param.name; });

TEST(EntityNesting, MoreReferringEntitiesThanTheStackHoldsAreRefusedAtTheOneTooMany)
{
    const std::size_t levels = LargeExpansionStackLevels();
    const std::string xml = Chain(levels + 1, true, Use::AttributeValue);
    // Reported where the parser reads the declaration's value.
    const std::string tooMany = "<!ENTITY e" + std::to_string(levels) + " ";
    const std::size_t position = xml.find(tooMany) + tooMany.size() + 1;
    EXPECT_EQ(LoadInChild(xml), "0xC00CE585 1:" + std::to_string(position) + " The entity 'e" + std::to_string(levels) +
                                    "' is one more than the " + std::to_string(levels) +
                                    " entities that may refer to other entities: their references could nest deeper "
                                    "than they can be expanded, so the document was refused.");
}

// Where the large stack cannot be had, the load runs on the caller's stack and holds the chain to
// what that stack holds.
TEST(EntityNesting, UnderAnAddressSpaceLimitTheCallersStackBoundsTheChain)
{
    if (kUnderAddressSanitizer) GTEST_SKIP() << "AddressSanitizer reserves terabytes of shadow memory";
    const std::string xml = Chain(100000, false, Use::AttributeValue);
    const std::string answer = LoadInChild(xml, [] {
        // Room for the load, not for the large stack.
        unsigned long pages = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
            std::fclose(statm);
        }
        struct rlimit limit {};
        getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) + (std::size_t{160} << 20);
        setrlimit(RLIMIT_AS, &limit);
    });
    EXPECT_EQ(answer.substr(0, 11), "0xC00CE585 ") << answer;
    EXPECT_NE(answer.find("entities that may refer to other entities"), std::string::npos) << answer;
}
