// File names are bytes: names that are not UTF-8 or hold control characters go from the command
// line and the recent-file list to the file whole, and the terminal shows them escaped as labels
// are, with U+FFFD for the bytes that are not UTF-8.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/TarnquillApp.h"
#include "platform/framework/RecentFileList.h"
#include "res/Resource.h"
#include "shell/MainFrame.h"
#include "support/AppDriver.h"
#include "support/PrintCapture.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

// Takes awkward file names and options through the program and checks two things: the bytes reach
// the file unchanged, and the terminal text is escaped. A table row pairs a name's raw bytes with
// the form expected on the terminal. The same rows serve an in-process print, a run of the real
// program and two runs of the windowed application, the second of which opens the file from the
// recent-file list. A smaller table does the same for unknown options in the usage error.
constexpr const char* kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

struct NameCase {
    const char* name;
    std::string bytes;
    std::string shown;  // as the terminal writes it
};
// GoogleTest finds this overload by argument lookup and uses it to describe a parameter. It writes
// the case's name, so raw control bytes do not end up in the test output.
void PrintTo(const NameCase& given, std::ostream* out) { *out << given.name; }

// The string constructor that repeats takes a single character, but the replacement character is
// three bytes in UTF-8, so whole strings are appended.
std::string Repeated(const std::string& text, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i) out += text;
    return out;
}

// In `longest`, 251 bytes and the four of `.xml` make 255, the longest file name common Linux file
// systems take. Its shown form is longer, 251 times 3 bytes plus 4, or 757, so it can only be
// compared as text and never used as a name.
const NameCase kNames[] = {
    {"latin1", "caf\xE9.xml", std::string("caf") + kReplacement + ".xml"},
    // Its second bytes are the ASCII letters e, X and g.
    {"shiftJis", "\x83\x65\x83\x58\x83\x67.xml",
     std::string(kReplacement) + "e" + kReplacement + "X" + kReplacement + "g.xml"},
    {"loneFF", "\xFF", kReplacement},
    {"newline", "two\nlines.xml", "two\\nlines.xml"},
    {"escapeSequence", "\x1B[31mred.xml", "\\x1B[31mred.xml"},
    {"backslash", "a\\b.xml", "a\\\\b.xml"},
    {"longest", std::string(251, '\xE9') + ".xml", Repeated(kReplacement, 251) + ".xml"},
};

// The real program with exactly these argument bytes, its outputs kept whole.
ProgramRun RunProgram(const std::vector<std::string>& arguments) { return ::RunProgram(TARNQUILL_BINARY, arguments); }

class FileName : public testing::TestWithParam<NameCase> {
protected:
    // Only builds the path. The file does not exist until a test writes it, which the missing-file
    // test relies on.
    std::filesystem::path Path() const { return m_folder.Path() / GetParam().bytes; }
    // Only the last part is given in escaped form. The folder's own path is used as it is, so it
    // must hold nothing that the terminal output would escape.
    std::string ShownPath() const { return m_folder.Path().string() + "/" + GetParam().shown; }

    TempDir m_folder;
};

}  // namespace

TEST_P(FileName, OpensFromTheCommandLineInTheProgramAndInProcess)
{
    const auto file = m_folder.Write(GetParam().bytes, "<r><c/></r>");
    const PrintResult printed = PrintFile(file);
    EXPECT_EQ(printed.status, 0) << printed.err;
    EXPECT_EQ(printed.out, "0 r\n  1 c\n");

    // The same file through a separate process, so that the bytes also pass through a real
    // argument list.
    const ProgramRun run = RunProgram({"--print", file.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "0 r\n  1 c\n");
    EXPECT_EQ(run.err, "");
}

TEST_P(FileName, AMissingFileIsNamedOnTheTerminalWithItsControlCharactersEscaped)
{
    const std::string expected = "Could not open \u201C" + ShownPath() + "\u201D.\n\nThe file does not exist.\n";
    const PrintResult printed = PrintFile(Path());
    EXPECT_EQ(printed.status, 1);
    EXPECT_EQ(printed.out, "");
    EXPECT_EQ(printed.err, expected);

    const ProgramRun run = RunProgram({"--print", "--", Path().string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, expected);
}

TEST_P(FileName, TheRecentFileListKeepsItForTheNextRunWhichOpensIt)
{
    const auto file = m_folder.Write(GetParam().bytes, "<r/>");
    AppDriver app;
    // The first run puts the file in the list. The second starts without arguments, so its tree is
    // empty until the recent-file command opens the file.
    EXPECT_EQ(app.Run({file}, [&](CMainFrame& frame) { EXPECT_EQ(AppDriver::Tree(frame), "0 r\n"); }), 0);
    app.Run({}, [&](CMainFrame& frame) {
        const CRecentFileList* list = AfxGetApp()->GetRecentFileList();
        ASSERT_EQ(list->GetCount(), 1);
        // Compared in the wide form that `WidePath` gives for the original bytes, not in a form
        // meant for display, where different bytes can look alike.
        EXPECT_EQ(list->GetPath(0).Str(), WidePath(file));
        EXPECT_EQ(AppDriver::Tree(frame), "");
        frame.SendMessage(WM_COMMAND, ID_FILE_MRU_FILE1, 0);
        EXPECT_EQ(AppDriver::Tree(frame), "0 r\n");
    });
    EXPECT_EQ(app.Messages(), std::vector<std::string>{});
}

// GoogleTest allows only letters, digits and underscores in these names, so the row's `name` is
// used and not its bytes.
INSTANTIATE_TEST_SUITE_P(Names, FileName, testing::ValuesIn(kNames),
                         [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

namespace {

struct OptionCase {
    const char* name;
    std::string option;
    std::string shown;
};
void PrintTo(const OptionCase& given, std::ostream* out) { *out << given.name; }

class UnknownOption : public testing::TestWithParam<OptionCase> {};

}  // namespace

TEST_P(UnknownOption, IsNamedInTheUsageError)
{
    const ProgramRun run = RunProgram({"--print", GetParam().option, "file.xml"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    // Only the start of the error output is compared, up to the length of this line. The usage
    // text after it is looked for separately, so it can change without breaking the test.
    const std::string first = "tarnquill: unknown option '" + GetParam().shown + "'.\n";
    EXPECT_EQ(run.err.substr(0, first.size()), first) << run.err;
    EXPECT_NE(run.err.find("Usage: tarnquill"), std::string::npos) << run.err;
}

// In `controlCharacters` the escape byte is shown as the four characters \x1B and the line break
// as \n, so the message stays on one line. In `notUtf8` the single byte FF becomes one U+FFFD.
INSTANTIATE_TEST_SUITE_P(Options, UnknownOption,
                         testing::Values(OptionCase{"plain", "--frob", "--frob"}, OptionCase{"short", "-x", "-x"},
                                         OptionCase{"controlCharacters", "--fr\x1B[2Job\n", "--fr\\x1B[2Job\\n"},
                                         OptionCase{"notUtf8", "--\xFF", std::string("--") + kReplacement}),
                         [](const testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });
