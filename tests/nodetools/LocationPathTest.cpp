// Location paths: positions among same-named siblings, the node tests of each kind, prefixes as
// written, entity references' content counted where it stands; asked for in document order
// (as --find asks), in reverse, and one by one, the answers are the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NodeToolsFixture.h"
#include "nodetools/LocationPath.h"

namespace {

// One document and the paths expected for it, matched to the stops by index, so a stop added or
// left out shifts all that follow. An entity reference is a stop too and takes its parent's path,
// which is why the element's path appears again in the middle of some lists.
struct PathCase {
    const char* name;
    const char* xml;
    std::vector<std::string> paths;  // of every stop but the attributes' values, in document order
};

class LocationPathTest : public NodeToolsFixture, public testing::WithParamInterface<PathCase> {
protected:
    // Leaves out attribute values but keeps the attributes themselves, so the expected lists hold
    // one path for an attribute, not two.
    std::vector<NodeStop> Stops()
    {
        std::vector<NodeStop> stops;
        for (const NodeStop& stop : AllStops())
            if (stop.field != StopField::AttributeValue) stops.push_back(stop);
        return stops;
    }
};

}  // namespace

TEST_P(LocationPathTest, GivesEveryNodeItsPath)
{
    Load(GetParam().xml);
    const std::vector<NodeStop> stops = Stops();
    // One object answers for all stops here, and another does so in reverse below, so an answer
    // that depended on what was asked before would differ between the two passes.
    CLocationPath inOrder(Store());
    std::vector<std::string> paths;
    for (const NodeStop& stop : stops) paths.push_back(inOrder.PathOf(stop));
    EXPECT_EQ(paths, GetParam().paths);

    CLocationPath backwards(Store());
    std::vector<std::string> reversed(stops.size());
    // The test runs before the decrement, so with 3 stops the body sees 2, 1, 0 and the unsigned
    // index never wraps inside it. Results go to their original index, so the same expected list
    // serves.
    for (std::size_t i = stops.size(); i-- > 0;) reversed[i] = backwards.PathOf(stops[i]);
    EXPECT_EQ(reversed, GetParam().paths) << "asked in reverse";
    for (std::size_t i = 0; i < stops.size(); ++i) EXPECT_EQ(PathOf(stops[i]), GetParam().paths[i]) << "asked alone";
}

// A position is written only when the parent has more than one match for the same node test. In
// the first case p:a counts apart from a and stays bare, CDATA counts as text and becomes
// text()[3], and instructions are counted by target. The b items inside the entity take 2 and 3,
// so the b after it is 4. Comments before and after the root share one count.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocationPathTest,
    testing::Values(PathCase{"RepeatedAndMixedSiblings",
                             "<!DOCTYPE r [<!ENTITY two '<b/>t<b/>'>]>"
                             "<?top one?><!--c--><?top two?>"
                             "<r xmlns='urn:d' xmlns:p='urn:p'>"
                             "<a/><b/><a p:k='1'>t1<!--c1-->t2<![CDATA[t3]]><?pi x?></a><p:a/>&two;<b/>"
                             "</r><!--after-->",
                             {"/processing-instruction('top')[1]",
                              "/comment()[1]",
                              "/processing-instruction('top')[2]",
                              "/r",
                              "/r/@xmlns",
                              "/r/@xmlns:p",
                              "/r/a[1]",
                              "/r/b[1]",
                              "/r/a[2]",
                              "/r/a[2]/@p:k",
                              "/r/a[2]/text()[1]",
                              "/r/a[2]/comment()",
                              "/r/a[2]/text()[2]",
                              "/r/a[2]/text()[3]",
                              "/r/a[2]/processing-instruction('pi')",
                              "/r/p:a",
                              "/r",
                              "/r/b[2]",
                              "/r/text()",
                              "/r/b[3]",
                              "/r/b[4]",
                              "/comment()[2]"}},
                    PathCase{"OneEntityTwiceUnderOneParent",
                             "<!DOCTYPE r [<!ENTITY two '<b>x</b>t<b/>'>]><r>&two;<c/>&two;</r>",
                             {"/r", "/r", "/r/b[1]", "/r/b[1]/text()", "/r/text()[1]", "/r/b[2]", "/r/c", "/r",
                              "/r/b[3]", "/r/b[3]/text()", "/r/text()[2]", "/r/b[4]"}},
                    PathCase{"NestedEntities",
                             "<!DOCTYPE r [<!ENTITY in '<i/>'><!ENTITY out '<i/>&in;'>]><r><i/>&out;</r>",
                             {"/r", "/r/i[1]", "/r", "/r/i[2]", "/r", "/r/i[3]"}},
                    PathCase{"DeepUniqueChildrenHaveNoPositions",
                             "<a><b><c><d>x</d></c></b></a>",
                             {"/a", "/a/b", "/a/b/c", "/a/b/c/d", "/a/b/c/d/text()"}}),
    [](const testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });
