// The find mode, run as scripts run it: the paths it prints, and its exit status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

// Runs the real program with `--find` on a small document and compares the exit status, the whole
// standard output and the start of standard error. A table row holds the arguments and the
// expected results; `RunProgram` puts real paths in place of the file words, and one parameterized
// test checks the rows. The document has the searched word in a comment, an attribute's name and
// value, plain text, entity text and a prefixed element, so a change to it changes the expected
// paths.
constexpr const char* kDocument =
    "<?xml version='1.0'?>\n"
    "<!-- heron -->\n"
    "<!DOCTYPE lib [<!ENTITY pub 'Heron <b>Press</b>'>]>\n"
    "<lib heron='grey heron'>\n"
    "  <book id='b1'><title>Grey Heron</title></book>\n"
    "  <book id='b2'><title>Stone</title>&pub;</book>\n"
    "  <x:h xmlns:x='urn:x'>heron</x:h>\n"
    "</lib>\n";

// The program with `arguments`, "GOOD" and "BAD" standing for a well-formed and a broken file.
ProgramRun RunProgram(std::vector<std::string> arguments)
{
    // The folder lasts until the function returns, by which time the program has been run and its
    // result collected. The files are written afresh for each call.
    TempDir folder;
    const std::string good = folder.Write("good.xml", kDocument).string();
    const std::string bad = folder.Write("bad.xml", "<lib><book></lib>").string();
    // Only an argument that equals the word as a whole is replaced, so a search text that merely
    // contains it is passed on unchanged.
    for (std::string& argument : arguments)
        if (argument == "GOOD" || argument == "BAD") argument = argument == "GOOD" ? good : bad;
    return ::RunProgram(TARNQUILL_BINARY, arguments);
}

struct FindCase {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    const char* out;
    // Only as many characters as this holds are compared, so a row can give the fixed start of a
    // message and leave out what varies.
    const char* errStart;  // what standard error begins with
};

class FindMode : public testing::TestWithParam<FindCase> {};

}  // namespace

TEST_P(FindMode, PrintsThePathOfEveryMatchAndExitsWithItsStatus)
{
    const FindCase& row = GetParam();
    const ProgramRun run = RunProgram(row.arguments);
    // The rows use three values: 0 when something matched, 1 when nothing matched or the file
    // failed to load, and 2 for a wrong command line. Only the error text tells the two cases of 1
    // apart.
    EXPECT_EQ(run.status, row.status);
    EXPECT_EQ(run.out, row.out);
    EXPECT_EQ(run.err.substr(0, std::string(row.errStart).size()), row.errStart) << run.err;
}

// Searching `heron` ignores case and gives five lines, with `Heron` from the entity reported as
// text of the second book. With `--match-case`, `Heron` leaves two: the first title and that
// entity text. `book` gets an index because there are two of them, `title` none because its parent
// has one.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindMode,
    testing::Values(
        // An attribute whose name and value both match is one line.
        FindCase{"EveryMatchInDocumentOrder",
                 {"--find", "heron", "GOOD"},
                 0,
                 "/comment()\n/lib/@heron\n/lib/book[1]/title/text()\n/lib/book[2]/text()\n/lib/x:h/text()\n",
                 ""},
        FindCase{"MatchCase",
                 {"--find", "Heron", "--match-case", "GOOD"},
                 0,
                 "/lib/book[1]/title/text()\n/lib/book[2]/text()\n",
                 ""},
        FindCase{"OptionsAfterTheFile", {"GOOD", "--match-case", "--find", "Press"}, 0, "/lib/book[2]/b/text()\n", ""},
        FindCase{"TheTextJoined", {"--find=b2", "GOOD"}, 0, "/lib/book[2]/@id\n", ""},
        FindCase{"NamesAsWritten", {"--find", "X:H", "GOOD"}, 0, "/lib/x:h\n", ""},
        FindCase{"NoMatch", {"--find", "bittern", "GOOD"}, 1, "", ""},
        FindCase{"ABrokenFile", {"--find", "book", "BAD"}, 1, "", "Error 0x"},
        FindCase{"NoText", {"--find"}, 2, "", "tarnquill: --find needs a text to find."},
        FindCase{"AnEmptyText", {"--find", "", "GOOD"}, 2, "", "tarnquill: --find needs a text to find."},
        FindCase{"NoFile", {"--find", "heron"}, 2, "", "tarnquill: --find needs a file."},
        FindCase{"MatchCaseAlone", {"--match-case", "GOOD"}, 2, "", "tarnquill: --match-case goes with --find."},
        FindCase{"WithPrint",
                 {"--print", "--find", "heron", "GOOD"},
                 2,
                 "",
                 "tarnquill: --find and --print cannot go together."},
        FindCase{
            "WithDepth", {"--find", "heron", "--depth", "1", "GOOD"}, 2, "", "tarnquill: --depth goes with --print."},
        FindCase{"TwoFiles", {"--find", "heron", "GOOD", "GOOD"}, 2, "", "tarnquill: only one file can be named."}),
    [](const testing::TestParamInfo<FindCase>& info) { return std::string(info.param.name); });
