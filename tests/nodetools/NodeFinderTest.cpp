// The search over a document's store: what it finds where, in which order, how it wraps, and a
// check against a plain search of every stop on generated documents.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "NodeToolsFixture.h"
#include "nodetools/CaseFolding.h"
#include "nodetools/NodeFinder.h"

namespace {

// The word is spread over the kinds of place a search visits. In the second book the CDATA section
// is text()[1] and the "Heron " that comes from &pub; is text()[2], with the entity's b beside
// them. The DOCTYPE's name and the XML declaration hold "lib" and "x" as well, and the rows for
// those needles expect no match there.
constexpr const char* kLibrary =
    "<?xml version='1.0'?>\n"
    "<!-- prolog heron -->\n"
    "<?style href='heron.css'?>\n"
    "<!DOCTYPE lib [<!ENTITY pub 'Heron <b>Press</b>'>]>\n"
    "<lib kind='heron lib'>\n"
    "  <shelf>\n"
    "    <book id='b1' lang='en'><title>Grey Heron</title></book>\n"
    "    <book id='b2'><title>Stone</title><!-- heron note --><![CDATA[a heron's cdata]]><?heron data?>"
    "<?pi about heron?>&pub;</book>\n"
    "  </shelf>\n"
    "  <deep><l1><l2><l3><l4><l5><l6><l7><l8><l9><l10>deep heron</l10></l9></l8></l7></l6></l5></l4></l3></l2></l1>"
    "</deep>\n"
    "  <heronry/>\n"
    "  <x:h xmlns:x='urn:x' x:heron='1'/>\n"
    "</lib>\n"
    "<?after heron?>\n";

// The helpers drive the finder through its Start calls and repeated calls of Run, and turn its
// matches into text or stops that a test can compare.
class NodeFinderTest : public NodeToolsFixture {
protected:
    // Every match of `needle` from the top, as paths (an attribute's value marked "=value").
    std::vector<std::string> AllMatches(const std::string& needle, bool matchCase = false)
    {
        CNodeFinder finder(Store(), CTextMatcher(needle, matchCase));
        finder.StartAll();
        std::vector<std::string> paths;
        // Run is called again after a match as well as after an unfinished share of work, and only
        // NotFound ends the loop. The small argument makes the search stop and resume often, so a
        // place lost between two calls would show as a missing or repeated match.
        for (FindStatus status; (status = finder.Run(3)) != FindStatus::NotFound;)
            if (status == FindStatus::Found) paths.push_back(Describe(finder.Match()));
        return paths;
    }
    // Gives the stops themselves, without the cost of a path for each, so that they can be
    // compared with those of AllStops().
    std::vector<NodeStop> AllMatchStops(const std::string& needle, bool matchCase)
    {
        CNodeFinder finder(Store(), CTextMatcher(needle, matchCase));
        finder.StartAll();
        std::vector<NodeStop> stops;
        for (FindStatus status; (status = finder.Run(1000)) != FindStatus::NotFound;)
            if (status == FindStatus::Found) stops.push_back(finder.Match());
        return stops;
    }
    std::string Describe(const NodeStop& stop) const
    {
        // The name and the value of an attribute have the same path, so without the suffix a match
        // in one could pass for a match in the other.
        return PathOf(stop) + (stop.field == StopField::AttributeValue ? "=value" : "");
    }
    // One search from `start`: the match's description and " (wrapped)", or "not found".
    std::string FindFrom(const std::string& needle, const NodeStop& start, bool forwards)
    {
        CNodeFinder finder(Store(), CTextMatcher(needle, false));
        if (forwards) finder.StartNext(start);
        else finder.StartPrevious(start);
        FindStatus status;
        // Only Running keeps this loop going, so it ends at the first match or at NotFound.
        // Match() and Wrapped() are read only after a match.
        while ((status = finder.Run(2)) == FindStatus::Running) {
        }
        if (status == FindStatus::NotFound) return "not found";
        return Describe(finder.Match()) + (finder.Wrapped() ? " (wrapped)" : "");
    }
};

// The matches are listed in document order, and an empty list means that the search must find
// nothing.
struct WhereCase {
    const char* name;
    const char* needle;
    bool matchCase;
    std::vector<std::string> matches;
};

class NodeFinderWhere : public NodeFinderTest, public testing::WithParamInterface<WhereCase> {};

}  // namespace

TEST_P(NodeFinderWhere, FindsEveryMatchInDocumentOrder)
{
    Load(kLibrary);
    const WhereCase& row = GetParam();
    // Comparing whole lists also catches a match that is reported twice, out of order or in
    // excess.
    EXPECT_EQ(AllMatches(row.needle, row.matchCase), row.matches);
}

// A stop counts once however often it holds the needle: <?heron data?> and <?pi about heron?> give
// one match each, whether the target or the data matches. The name and the value of an attribute
// are two stops, so "x" matches xmlns:x and then its value urn:x. Text from an entity is found
// where the reference stands, not in the declaration, hence the single match for "press".
INSTANTIATE_TEST_SUITE_P(
    Cases, NodeFinderWhere,
    testing::Values(
        // Every kind of place: outside the document element, its own attributes, comments,
        // CDATA, targets and data, an entity's content, ten levels down, names.
        WhereCase{"EveryKindOfPlace",
                  "heron",
                  false,
                  {"/comment()", "/processing-instruction('style')", "/lib/@kind=value",
                   "/lib/shelf/book[1]/title/text()", "/lib/shelf/book[2]/comment()", "/lib/shelf/book[2]/text()[1]",
                   "/lib/shelf/book[2]/processing-instruction('heron')",
                   "/lib/shelf/book[2]/processing-instruction('pi')", "/lib/shelf/book[2]/text()[2]",
                   "/lib/deep/l1/l2/l3/l4/l5/l6/l7/l8/l9/l10/text()", "/lib/heronry", "/lib/x:h/@x:heron",
                   "/processing-instruction('after')"}},
        WhereCase{"MatchCase", "Heron", true, {"/lib/shelf/book[1]/title/text()", "/lib/shelf/book[2]/text()[2]"}},
        WhereCase{"FoldedCase", "GREY", false, {"/lib/shelf/book[1]/title/text()"}},
        WhereCase{"AttributeName", "lang", false, {"/lib/shelf/book[1]/@lang"}},
        WhereCase{"ElementNameAndAttributeValue", "lib", false, {"/lib", "/lib/@kind=value"}},
        WhereCase{"QualifiedNameAsWritten", "x:h", false, {"/lib/x:h", "/lib/x:h/@x:heron"}},
        WhereCase{"NamespaceDeclaration", "urn:x", false, {"/lib/x:h/@xmlns:x=value"}},
        WhereCase{"NameAndValueOfOneAttribute",
                  "x",
                  false,
                  {"/lib/x:h", "/lib/x:h/@xmlns:x", "/lib/x:h/@xmlns:x=value", "/lib/x:h/@x:heron"}},
        WhereCase{"InstructionData",
                  "data",
                  false,
                  {"/lib/shelf/book[2]/text()[1]", "/lib/shelf/book[2]/processing-instruction('heron')"}},
        WhereCase{"EntityContent", "press", false, {"/lib/shelf/book[2]/b/text()"}},
        WhereCase{"NoMatch", "bittern", false, {}}),
    [](const testing::TestParamInfo<WhereCase>& info) { return std::string(info.param.name); });

namespace {

// The expected text is what FindFrom returns, so " (wrapped)" belongs to it and a row also fixes
// whether the search passed the end or the top.
struct StepCase {
    const char* name;
    const char* start;  // a path, or "" for no selection
    StopField field;
    bool forwards;
    const char* expected;
};

class NodeFinderSteps : public NodeFinderTest, public testing::WithParamInterface<StepCase> {};

}  // namespace

TEST_P(NodeFinderSteps, GoesOnFromTheStartAndWraps)
{
    // No name and no attribute value holds an x, so the three texts are the only matches and each
    // step has one right answer.
    Load("<r><a>x</a><b k='v'>x</b><c>x</c></r>");
    const StepCase& row = GetParam();
    // An empty path becomes an empty stop, which stands for no selection. It must not go to
    // StopAt, which would record a failure.
    const NodeStop start = *row.start ? StopAt(row.start, row.field) : NodeStop{};
    EXPECT_EQ(FindFrom("x", start, row.forwards), row.expected);
}

// The start itself is passed over: from the text of a, the next match is the text of b. Attributes
// come before the children of their element, so from the value of k the text of b is still ahead.
// Without a selection the search starts at the top or, backwards, at the end, and neither counts
// as wrapped. Nothing stands before /r, so going back from there wraps at once.
INSTANTIATE_TEST_SUITE_P(
    Cases, NodeFinderSteps,
    testing::Values(StepCase{"NextFromNothing", "", StopField::Node, true, "/r/a/text()"},
                    StepCase{"NextFromAMatch", "/r/a/text()", StopField::Node, true, "/r/b/text()"},
                    StepCase{"NextFromAnAttribute", "/r/b/@k", StopField::AttributeValue, true, "/r/b/text()"},
                    StepCase{"NextFromTheParentOfAMatch", "/r/c", StopField::Node, true, "/r/c/text()"},
                    StepCase{"NextFromTheLastWraps", "/r/c/text()", StopField::Node, true, "/r/a/text() (wrapped)"},
                    StepCase{"PreviousFromNothing", "", StopField::Node, false, "/r/c/text()"},
                    StepCase{"PreviousFromAMatch", "/r/c/text()", StopField::Node, false, "/r/b/text()"},
                    StepCase{"PreviousFromTheFirstWraps", "/r/a/text()", StopField::Node, false,
                             "/r/c/text() (wrapped)"},
                    StepCase{"PreviousFromTheTopWraps", "/r", StopField::Node, false, "/r/c/text() (wrapped)"}),
    [](const testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

// The start is the last stop to be tried, after a whole round, so a lone match is found again and
// reported as wrapped. Without a match the same round must end in "not found" and not go on for
// ever.
TEST_F(NodeFinderTest, TheOnlyMatchIsFoundAgainFromItselfBothWays)
{
    Load("<r><a/><b>only</b><c/></r>");
    const NodeStop only = StopAt("/r/b/text()");
    EXPECT_EQ(FindFrom("only", only, true), "/r/b/text() (wrapped)");
    EXPECT_EQ(FindFrom("only", only, false), "/r/b/text() (wrapped)");
    EXPECT_EQ(FindFrom("none", only, true), "not found");
    EXPECT_EQ(FindFrom("none", only, false), "not found");
}

TEST_F(NodeFinderTest, ManyMatchesAreSearchedTextByText)
{
    // Past a few thousand matches the arena's list is dropped for a search of each text: the
    // matches after them must still be found, each once.
    std::string xml = "<r>";
    for (int i = 0; i < 5000; ++i) xml += "<i>ox</i>";
    xml += "<last a='box'>fox</last></r>";
    Load(xml);
    // The needle is in capitals and the texts are not, so folding has to work on both sides of the
    // change of method. The count is 5000 texts of i, the value "box" and the text "fox", which
    // makes 5002.
    const std::vector<std::string> matches = AllMatches("OX");
    // Fatal on purpose, since the indexes below would read past the end of a shorter list.
    ASSERT_EQ(matches.size(), 5002u);
    EXPECT_EQ(matches[4999], "/r/i[5000]/text()");
    EXPECT_EQ(matches[5000], "/r/last/@a=value");
    EXPECT_EQ(matches[5001], "/r/last/text()");
}

TEST_F(NodeFinderTest, MatchesWhatAPlainSearchOfEveryStopMatches)
{
    // Generated documents over a few letters with case forms (k, K, the Kelvin sign, s, the long
    // s, é, É), searched for short texts: the finder's matches are exactly the stops whose text
    // holds the folded needle, by a plain search of code points.
    const std::vector<std::string> letters = {"k", "K", "\xE2\x84\xAA", "s", "\xC5\xBF", "\xC3\xA9", "\xC3\x89", "a"};
    // The seed is fixed, so a failure comes back when the test is run again.
    std::mt19937 random(20261224);
    const auto word = [&](int length) {
        std::string out;
        for (int i = 0; i < length; ++i) out += letters[random() % letters.size()];
        return out;
    };
    // DecodeUtf8 sets length to the bytes it has read, and the loop's step adds it to reach the
    // next code point: after a two-byte letter at 0 it goes on at 2.
    const auto folded = [](std::string_view text) {
        std::vector<char32_t> out;
        for (std::size_t at = 0, length = 0; at < text.size(); at += length)
            out.push_back(FoldCase(DecodeUtf8(text, at, length)));
        return out;
    };
    for (int document = 0; document < 40; ++document) {
        // The entity holds a text and an element, so each &e; below leads to stops at both levels.
        // Several references share one declaration, and a match in it is expected once for each
        // reference.
        std::string xml = "<!DOCTYPE r [<!ENTITY e '" + word(3) + "<a>" + word(2) + "</a>'>]><r>";
        for (int child = 0; child < 30; ++child) {
            switch (random() % 5) {
            case 0:
                // The attribute is named s and the instructions' targets start with k, so names
                // can match a needle too, also through the long s or the Kelvin sign.
                xml += "<a" + std::string(random() % 2 ? " s='" + word(3) + "'" : "") + ">" + word(4) + "</a>";
                break;
            case 1: xml += "<!--" + word(5) + "-->"; break;
            case 2: xml += "<![CDATA[" + word(4) + "]]>"; break;
            case 3: xml += "<?k" + std::to_string(child) + " " + word(3) + "?>"; break;
            default: xml += "&e;"; break;
            }
        }
        xml += "</r>";
        Load(xml);
        for (int search = 0; search < 5; ++search) {
            // One to three letters, never none: an empty needle would be found in every text by
            // std::search.
            const std::string needle = word(1 + static_cast<int>(random() % 3));
            const std::vector<char32_t> wanted = folded(needle);
            std::vector<NodeStop> expected;
            for (const NodeStop& stop : AllStops()) {
                const NodeRecord& record = Store().Node(stop.Record());
                // The texts of a stop are kept apart, so a needle cannot match across the end of a
                // target and the start of its data, and a stop with two matching texts is still
                // expected once.
                std::vector<std::string> texts;
                // The field is asked before the kind, because an attribute's stop carries the path
                // of its element and would otherwise be judged by the element's name.
                if (stop.field == StopField::AttributeName)
                    texts.push_back(Store().Name(Store().Attribute(stop.attribute).name));
                else if (stop.field == StopField::AttributeValue)
                    texts.emplace_back(Store().Text(Store().Attribute(stop.attribute)));
                else if (record.Kind() == NodeKind::Element) texts.push_back(Store().Name(record.first));
                else if (record.Kind() == NodeKind::ProcessingInstruction) {
                    const TextSpan data = Store().ProcessingInstructionData(record.second);
                    texts.push_back(Store().Name(record.first));
                    texts.emplace_back(Store().Text(data.offset, data.length));
                } else if (record.Kind() != NodeKind::EntityReference) {
                    // Text, CDATA sections and comments come here. An entity reference adds no
                    // text, so its own stop is never expected; its content has stops of its own.
                    texts.emplace_back(Store().Text(record.first, record.second));
                }
                const bool holds = std::any_of(texts.begin(), texts.end(), [&](const std::string& text) {
                    const std::vector<char32_t> haystack = folded(text);
                    return std::search(haystack.begin(), haystack.end(), wanted.begin(), wanted.end()) !=
                           haystack.end();
                });
                if (holds) expected.push_back(stop);
            }
            const std::vector<NodeStop> found = AllMatchStops(needle, false);
            ASSERT_EQ(found.size(), expected.size()) << needle << " in " << xml;
            // AllStops() runs in document order, so equality checks the order of the matches as
            // well as the set.
            EXPECT_TRUE(found == expected) << needle << " in " << xml;
        }
    }
}
