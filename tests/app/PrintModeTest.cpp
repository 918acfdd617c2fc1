// The print mode: its output is a contract with the scripts of its users, so whole outputs are
// compared.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/TreePrinter.h"
#include "platform/framework/Resources.h"
#include "platform/win/Unicode.h"
#include "res/ProgramResources.h"
#include "res/Resource.h"
#include "support/GeneratedXml.h"
#include "support/PrintCapture.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

// Checks the text and exit status of printing a document's tree, first in process and then through
// the real program. The in-process tests write a document to a temporary file and compare what
// `PrintFile` returns; the others start the program through a shell, a pipe or `RunProgram`, for
// exit statuses, the version text and failures to write. One test runs both ways on the same files
// and demands equal results, which ties the two halves together.
class PrintMode : public testing::Test {
protected:
    // A depth of -1 means no limit. Each call writes the same file again, so a test can print
    // several documents in turn but only the last one stays on disk.
    PrintResult Print(std::string_view xml, int depth = -1)
    {
        return PrintFile(m_folder.Write("input.xml", xml), depth);
    }

    TempDir m_folder;
};

// Holds one of each kind of item the printer labels, including an entity with an element inside.
// The root's attribute is there to show that it is left out of the output.
constexpr const char* kDocument =
    "<?xml version='1.0'?>\n"
    "<!DOCTYPE r [<!ENTITY e 'entity <b>text</b>'>]>\n"
    "<r top='not shown'>\n"
    "  <a x='1' y=''>first &amp; <i>inner</i></a>\n"
    "  <!-- c -->\n"
    "  <![CDATA[cdata]]>\n"
    "  <?target data?>\n"
    "  &e;\n"
    "</r>\n";

}  // namespace

TEST_F(PrintMode, PrintsEveryItemInPreOrderWithItsImageAndLabel)
{
    const PrintResult result = Print(kDocument);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    // Worth noting: the empty `y` has no value line beneath it while `x` has one, `&amp;` joins
    // the text around it into a single item without its trailing blank, and the white space
    // between elements yields no items.
    EXPECT_EQ(result.out,
              "0 r\n"
              "  1 a\n"
              "    4 x\n"
              "      2 1\n"
              "    4 y\n"
              "    2 first &\n"
              "    1 i\n"
              "      2 inner\n"
              "  5 #comment\n"
              "  3 #cdata-section\n"
              "  3 target\n"
              "  3 e\n"
              "    2 entity\n"
              "    1 b\n"
              "      2 text\n");
}

TEST_F(PrintMode, DepthLimitsWhatIsPrintedAndExpanded)
{
    EXPECT_EQ(Print(kDocument, 0).out, "0 r\n");
    EXPECT_EQ(Print(kDocument, 1).out, "0 r\n  1 a\n  5 #comment\n  3 #cdata-section\n  3 target\n  3 e\n");
    // The first 30 characters are the lines of 4, 6, 8 and 8 characters and the next line's
    // indentation of 4. That `y` directly follows `x` shows that the value of `x`, on level 3, was
    // left out.
    EXPECT_EQ(Print(kDocument, 2).out.substr(0, 30), "0 r\n  1 a\n    4 x\n    4 y\n    ");
}

TEST_F(PrintMode, EscapesControlCharactersAndKeepsEverythingElse)
{
    std::string out;
    CTreePrinter::AppendEscapedLabel(u"a\\b\nc\rd\te\x01\x1F\x7F \u00e9\U0001F333", out);
    // The backslash is doubled so that a real one cannot be mistaken for the start of an escape.
    // Code 7F is escaped like the codes below 20, while é and the emoji come out as plain UTF-8.
    EXPECT_EQ(out, "a\\\\b\\nc\\rd\\te\\x01\\x1F\\x7F \xC3\xA9\xF0\x9F\x8C\xB3");
    // Half of a surrogate pair with no partner, which has no UTF-8 form of its own and is written
    // as U+FFFD. The closing 0 ends the string.
    const char16_t lone[] = {u'x', 0xDC00, 0};
    // `AppendEscapedLabel` adds to its output and does not clear it, so the earlier result has to
    // go first.
    out.clear();
    CTreePrinter::AppendEscapedLabel(lone, out);
    EXPECT_EQ(out, "x\xEF\xBF\xBD");
    // Through a whole load: the text keeps its inner line break.
    EXPECT_EQ(Print("<r>one\r\ntwo&#9;three</r>").out, "0 r\n  2 one\\ntwo\\tthree\n");
}

TEST_F(PrintMode, AFailedLoadPrintsTheMessageOnStandardErrorAndNothingElse)
{
    const PrintResult result = Print("<r><open></r>");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    // `rfind` with position 0 can match only at the very start, so this tests what the message
    // begins with.
    EXPECT_EQ(result.err.rfind("Error 0x", 0), 0u) << result.err;
    EXPECT_NE(result.err.find(" on line 1, position "), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("\r\nReason: "), std::string::npos) << result.err;

    const PrintResult missing = PrintFile(m_folder.Path() / "absent.xml");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "Could not open \u201C" + (m_folder.Path() / "absent.xml").string() +
                               "\u201D.\n\nThe file does not exist.\n");
}

// A document a million deep, printed to a few levels, is one of the hostile-input tests (Scale).
TEST_F(PrintMode, DeepDocumentsLoadAndPrintWithoutRecursion)
{
    // Every level printed, counted rather than kept (the indentation makes a deep document's
    // whole output quadratic): line k holds 2k spaces, so the output is the sum of 2k + 4.
    constexpr std::size_t kDepth = 20000;
    const CountedPrint printed = PrintCounting(m_folder.Write("deep.xml", Nested(kDepth)));
    EXPECT_EQ(printed.status, 0) << printed.err;
    // The 4 is the number, a blank, a one-letter label and the line break. Summing 2k + 4 for k
    // from 0 to n - 1 gives n(n - 1) + 4n: for two levels 4 + 6 = 10, and for 20000 levels
    // 400,060,000 bytes.
    EXPECT_EQ(printed.bytes, kDepth * (kDepth - 1) + 4 * kDepth);
}

struct CommandCase {
    const char* name;
    // Shell text, in which GOOD and BAD stand for the two files. Everything else reaches the shell
    // as written.
    std::string arguments;
    int status;
};

class PrintModeCommandLine : public testing::TestWithParam<CommandCase> {};

TEST_P(PrintModeCommandLine, ExitsWithTheStatusOfItsCase)
{
    TempDir folder;
    const auto good = folder.Write("good.xml", "<good/>");
    const auto bad = folder.Write("bad.xml", "<bad>");
    std::string command = std::string("'") + TARNQUILL_BINARY + "' " + GetParam().arguments;
    const std::string goodPath = "'" + good.string() + "'";
    const std::string badPath = "'" + bad.string() + "'";
    // The inner loop goes on until the word is gone, so `--print GOOD GOOD` gets the path twice.
    // The paths are already in single quotes, which keeps the shell from splitting them.
    for (auto [token, path] : {std::pair{"GOOD", goodPath}, std::pair{"BAD", badPath}})
        for (std::size_t at; (at = command.find(token)) != std::string::npos;)
            command.replace(at, std::strlen(token), path);
    const int raw = std::system((command + " >/dev/null 2>&1").c_str());
    // `std::system` returns a wait status, not the exit status, and `WEXITSTATUS` has a meaning
    // only if the process ended by exiting.
    ASSERT_TRUE(WIFEXITED(raw)) << command;
    EXPECT_EQ(WEXITSTATUS(raw), GetParam().status) << command;
}

// The statuses are 0 for success, 1 for a file that does not load and 2 for a wrong command line.
// A negative depth is among the wrong ones, although -1 is what the in-process call uses for no
// limit.
INSTANTIATE_TEST_SUITE_P(Cases, PrintModeCommandLine,
                         testing::Values(CommandCase{"printsAGoodFile", "--print GOOD", 0},
                                         CommandCase{"depthBeforeTheFile", "--print --depth 3 GOOD", 0},
                                         CommandCase{"aBrokenFileFails", "--print BAD", 1},
                                         CommandCase{"help", "--help", 0}, CommandCase{"version", "--version", 0},
                                         CommandCase{"noFile", "--print", 2},
                                         CommandCase{"twoFiles", "--print GOOD GOOD", 2},
                                         CommandCase{"depthNotANumber", "--print --depth many GOOD", 2},
                                         CommandCase{"negativeDepth", "--print --depth -1 GOOD", 2},
                                         CommandCase{"depthWithoutPrint", "--depth 1 GOOD", 2},
                                         CommandCase{"unknownOption", "--print --frobnicate GOOD", 2}),
                         [](const testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

// --version, the About box and the version block state one version: the block's four numbers are
// what --version prints, and its first two what the About box shows.
TEST(Version, CommandLineAboutBoxAndVersionBlockAgree)
{
    // No application is started in this test, so the resources have to be registered here before
    // the templates can be looked up.
    RegisterProgramResources();
    const VersionTemplate* version = AfxLoadVersionTemplate(VS_VERSION_INFO);
    const DialogTemplate* about = AfxLoadDialogTemplate(IDD_ABOUTBOX);
    ASSERT_NE(version, nullptr);
    ASSERT_NE(about, nullptr);
    // The version text is read from the second item below, so there must be at least two.
    ASSERT_GE(about->itemCount, 2u);
    const WORD* numbers = version->fileVersion;
    const std::string dotted = std::to_string(numbers[0]) + "." + std::to_string(numbers[1]) + "." +
                               std::to_string(numbers[2]) + "." + std::to_string(numbers[3]);

    FILE* pipe = popen((std::string("'") + TARNQUILL_BINARY + "' --version").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[256];
    // Reads until the program closes its output. Doing so before `pclose` means that the whole
    // text is in hand when the exit status is collected.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;) out.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0);

    EXPECT_EQ(out, "Tarnquill " + dotted + "\n");
    EXPECT_EQ(Utf16ToUtf8(about->items[1].text),
              "Tarnquill Version " + std::to_string(numbers[0]) + "." + std::to_string(numbers[1]));
    EXPECT_EQ(std::vector<WORD>(version->productVersion, version->productVersion + 4),
              std::vector<WORD>(numbers, numbers + 4));
}

// The program's own run ends its process as soon as the tree is written, leaving the items to go
// with it: its outputs and status are those of a run that gives every item back.
TEST(PrintModeProcess, EndsWithTheOutputsAndStatusOfARunThatGivesEverythingBack)
{
    TempDir folder;
    const auto file = folder.Write("input.xml", kDocument);
    const auto broken = folder.Write("broken.xml", "<r><a></r>");
    // A whole print, one cut off at level 1 and a failed load, so that both output streams and
    // both statuses are compared.
    for (const auto& [path, depth] : {std::pair{file, -1}, std::pair{file, 1}, std::pair{broken, -1}}) {
        SCOPED_TRACE(path.filename().string() + " to depth " + std::to_string(depth));
        std::vector<std::string> arguments{"--print"};
        // For -1 the option is left out, because the command line refuses a negative depth with
        // status 2.
        if (depth >= 0) arguments.insert(arguments.end(), {"--depth", std::to_string(depth)});
        arguments.push_back(path.string());
        const ProgramRun run = RunProgram(TARNQUILL_BINARY, arguments);
        const PrintResult inProcess = PrintFile(path, depth);
        EXPECT_EQ(run.status, inProcess.status);
        EXPECT_EQ(run.out, inProcess.out);
        EXPECT_EQ(run.err, inProcess.err);
    }
}

// An output that cannot be written is still a failure when the process ends early.
TEST(PrintModeProcess, AnOutputThatCannotBeWrittenFails)
{
    TempDir folder;
    const auto file = folder.Write("input.xml", kDocument);
    const auto err = folder.Path() / "err.txt";
    // On Linux a write to /dev/full fails as if the disk were full. Standard error goes to a file
    // of its own, so the message can still be read.
    const std::string command = std::string("'") + TARNQUILL_BINARY + "' --print '" + file.string() +
                                "' >/dev/full 2>'" + err.string() + "'";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    EXPECT_EQ(ReadAll(err), "tarnquill: could not write the tree to standard output.\n");
}
