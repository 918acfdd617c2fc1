// Files that are not what a viewer expects: cut short at every kind of construct, empty,
// binary, a folder, a pipe, a device, a socket, an empty name, unreadable, gone or replaced
// between the framework's open and the stream's, shrinking or growing while they are read, and
// larger than 4 GiB. Each ends with the tree or one message, and the message says what happened.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>

#include "support/SocketNode.h"
#include "support/StandInStream.h"
#include "DomTestSupport.h"
#include "HostileSupport.h"
#include "platform/files/Files.h"
#include "platform/framework/WinApp.h"
#include "platform/xmldom/DomDump.h"
#include "platform/xmldom/ParseErrorCodes.h"
#include "shell/MainFrame.h"
#include "shell/TarnquillDoc.h"
#include "shell/TarnquillView.h"
#include "stream/FileStream.h"

namespace {

using namespace XmlParseError;

// The line and position count from 1. The code is kept as a signed LONG and compared as such with
// the result of a direct load.
struct CutCase {
    const char* name;
    std::string bytes;
    LONG code;
    LONG line;
    LONG position;
    const char* reason;
};
void PrintTo(const CutCase& given, std::ostream* out) { *out << given.name; }

constexpr const char* kUnclosed = "The document ends inside markup that is not closed.";
constexpr const char* kNoRoot = "The document has no document element.";

// The position depends on the error. An unclosed token is reported where it starts: `<r></r` gives
// 4. A missing end tag or document element is reported just past the last character: `<r><c>` has
// 6 and gives 7. In an unclosed entity declaration the token is the quoted value, so 25 is its
// opening quote. An unclosed CDATA section stops before brackets that could begin its end, hence
// 14 and not 16 for `x]]`. A final carriage return moves neither line nor position.
const CutCase kCutCases[] = {
    {"emptyFile", "", kNoElements, 1, 1, "The document is empty."},
    {"lessThan", "<", kUnclosedToken, 1, 1, kUnclosed},
    {"elementName", "<r", kUnclosedToken, 1, 1, kUnclosed},
    {"attributeName", "<r a", kUnclosedToken, 1, 1, kUnclosed},
    {"attributeEquals", "<r a=", kUnclosedToken, 1, 1, kUnclosed},
    {"attributeValue", "<r a='v", kUnclosedToken, 1, 1, kUnclosed},
    {"afterAttribute", "<r a='v'", kUnclosedToken, 1, 1, kUnclosed},
    {"emptyElementTag", "<r/", kUnclosedToken, 1, 1, kUnclosed},
    {"startTag", "<r>", kNoElements, 1, 4, "The document ends before the end tag of <r>."},
    {"text", "<r>text", kNoElements, 1, 8, "The document ends before the end tag of <r>."},
    {"child", "<r><c>", kNoElements, 1, 7, "The document ends before the end tag of <c>."},
    {"endTagStart", "<r></", kUnclosedToken, 1, 4, kUnclosed},
    {"endTagName", "<r></r", kUnclosedToken, 1, 4, kUnclosed},
    {"comment", "<r><!--", kUnclosedToken, 1, 4, kUnclosed},
    {"commentBody", "<r><!-- c -", kUnclosedToken, 1, 4, kUnclosed},
    {"cdata", "<r><![CDATA[", kUnclosedCdataSection, 1, 13, "A CDATA section is not closed."},
    {"cdataBody", "<r><![CDATA[x]]", kUnclosedCdataSection, 1, 14, "A CDATA section is not closed."},
    {"processingInstruction", "<r><?pi", kUnclosedToken, 1, 4, kUnclosed},
    {"processingInstructionData", "<r><?pi d?", kUnclosedToken, 1, 4, kUnclosed},
    {"entityReference", "<r>&amp", kUnclosedToken, 1, 4, kUnclosed},
    {"characterReference", "<r>&#x4", kUnclosedToken, 1, 4, kUnclosed},
    {"xmlDeclaration", "<?xml", kUnclosedToken, 1, 1, kUnclosed},
    {"xmlDeclarationVersion", "<?xml version='1.0'", kUnclosedToken, 1, 1, kUnclosed},
    {"doctype", "<!DOCTYPE", kUnclosedToken, 1, 1, kUnclosed},
    {"doctypeName", "<!DOCTYPE r", kNoElements, 1, 12, kNoRoot},
    {"internalSubset", "<!DOCTYPE r [", kNoElements, 1, 14, kNoRoot},
    {"entityDeclaration", "<!DOCTYPE r [<!ENTITY e 'v", kUnclosedToken, 1, 25, kUnclosed},
    {"attlistDeclaration", "<!DOCTYPE r [<!ATTLIST r a CDATA", kNoElements, 1, 33, kNoRoot},
    {"afterDoctype", "<!DOCTYPE r []>", kNoElements, 1, 16, kNoRoot},
    {"prologComment", "<!-- c", kUnclosedToken, 1, 1, kUnclosed},
    {"byteOrderMark", "\xEF\xBB", kUnclosedToken, 1, 1, kUnclosed},
    {"multibyteCharacter", "<r>\xC3", kPartialCharacter, 1, 4, "The document ends in the middle of a character."},
    {"secondLine", "<r>\n  <c", kUnclosedToken, 2, 3, kUnclosed},
    {"carriageReturn", "<r>\r", kNoElements, 1, 4, "The document ends before the end tag of <r>."},
};

class CutShort : public testing::TestWithParam<CutCase> {};

}  // namespace

TEST_P(CutShort, EndsWithTheErrorOfWhereItStopped)
{
    const CutCase& given = GetParam();
    TempDir folder;
    const PrintResult result = PrintFile(folder.Write("cut.xml", given.bytes));
    char expected[512];
    // The code is cast to unsigned so that it prints as eight hexadecimal digits. The first line
    // ends with a carriage return and a line feed, the last with a line feed alone, and the
    // comparison is exact.
    std::snprintf(expected, sizeof expected, "Error 0x%.8X on line %d, position %d\r\nReason: %s\n",
                  static_cast<unsigned>(given.code), given.line, given.position, given.reason);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, expected);
    // The same whatever the chunks: a byte at a time.
    const LoadResult byByte = LoadXml(given.bytes, 1);
    // Equal values show that a token split between reads is put together again and that positions
    // count from the start of the document, not of the chunk. `<r></r` arrives in six pieces here
    // and must still give 4.
    EXPECT_EQ(byByte.code, given.code);
    EXPECT_EQ(byByte.line, given.line);
    EXPECT_EQ(byByte.position, given.position);
}

INSTANTIATE_TEST_SUITE_P(Cases, CutShort, testing::ValuesIn(kCutCases),
                         [](const testing::TestParamInfo<CutCase>& info) { return info.param.name; });

namespace {

// The code in parentheses is E_FAIL, the result that a CFileStream gives from Read after its Open
// has failed. Nothing was parsed by then, so the place is the start of the document.
constexpr const char* kUnreadable =
    "Error 0xC00CE580 on line 1, position 1\r\nReason: The file could not be read (error 0x80004005).\n";

}  // namespace

TEST(FileKinds, ABinaryFileIsRefusedAtItsFirstByte)
{
    TempDir folder;
    // The first byte, 0x89, can only continue a character in UTF-8 and never begin one, so the
    // error falls on position 1 whatever follows.
    std::string bytes = "\x89PNG\r\n\x1A\n";
    // 131 is odd, so the low byte takes all 256 values, zero included, in every run of 256 steps;
    // 4096 steps give each value 16 times.
    for (int i = 0; i < 4096; ++i) bytes += static_cast<char>((i * 131 + 7) & 0xFF);
    const PrintResult result = PrintFile(folder.Write("image.png", bytes));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "Error 0xC00CE504 on line 1, position 1\r\nReason: The document contains a character or markup "
              "that is not allowed here.\n");
}

TEST(FileKinds, AFolderIsReportedByTheFramework)
{
    TempDir folder;
    const auto inner = folder.Path() / "folder.xml";
    std::filesystem::create_directory(inner);
    const PrintResult result = PrintFile(inner);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    // The framework refuses the path before a parser sees it, so the message has its wording and
    // no error code, line or position.
    EXPECT_EQ(result.err, OpenError(inner, "This is a folder, not a file."));
}

// An ordinary blocking open for reading would wait here until a writer came, so the test can end
// only if no step of the load waits like that. A read from a pipe that has no writer reports the
// end at once, which the parser takes for an empty document.
TEST(FileKinds, APipeWithoutAWriterEndsAsAnEmptyDocument)
{
    TempDir folder;
    const auto pipe = folder.Path() / "pipe.xml";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const PrintResult result = PrintFile(pipe);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Error 0xC00CE503 on line 1, position 1\r\nReason: The document is empty.\n");
}

namespace {

// A device that never ends: a node of the zero device in the test's folder where one can be
// made, otherwise the system's own (only read).
std::filesystem::path EndlessDevice(const TempDir& folder)
{
    const auto node = folder.Path() / "zero.xml";
    // Making a device node normally needs the superuser, so an ordinary run gets the system's path
    // instead. The two paths differ, so a caller must build its expected message from the path
    // returned here.
    if (mknod(node.c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0) return node;
    return "/dev/zero";
}

constexpr const char* kDevice = "This is a device, not a file.";

}  // namespace

// The zero device never reports an end, so a load that began to read it would not finish by
// itself. The refusal has to come from the kind of file, before any content is asked for.
TEST(FileKinds, AnEndlessDeviceIsNotReadAndEndsWithAMessage)
{
    TempDir folder;
    const auto device = EndlessDevice(folder);
    const PrintResult result = PrintFile(device);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, OpenError(device, kDevice));
}

namespace {

// What a name can name besides a file, and the reason the message gives for it.
struct KindCase {
    const char* name;
    std::function<std::filesystem::path(const TempDir&)> make;  // empty: skip the case
    const char* reason;
};
void PrintTo(const KindCase& given, std::ostream* out) { *out << given.name; }

// An empty path is the sign for a case that cannot run here, and the test then skips it.
std::filesystem::path IfPresent(const char* path) { return std::filesystem::exists(path) ? path : ""; }

// The functions run in the test's body and not when this table is built, because the folder they
// put their nodes in exists only then. A node that cannot be made, for want of privilege for
// instance, gives an empty path.
const KindCase kKindCases[] = {
    {"socket",
     [](const TempDir& folder) {
         const auto socket = folder.Path() / "socket.xml";
         return MakeSocketNode(socket) ? socket : std::filesystem::path();
     },
     "This is a socket, not a regular file."},
    {"null", [](const TempDir&) { return IfPresent("/dev/null"); }, kDevice},
    {"blockDevice",
     [](const TempDir& folder) {
         const auto node = folder.Path() / "block.xml";
         return mknod(node.c_str(), S_IFBLK | 0600, makedev(7, 0)) == 0 ? node : std::filesystem::path();
     },
     kDevice},
    // A terminal: this process's own, or without one "no such device or address"; a device either way.
    {"terminal", [](const TempDir&) { return IfPresent("/dev/tty"); }, kDevice},
};

class FileKindMessage : public testing::TestWithParam<KindCase> {};

}  // namespace

// One expected text serves both ways of opening: the printed message ends with a line feed that
// the window's message lacks, so the test adds it before comparing.
TEST_P(FileKindMessage, NamesWhatThePathIsInTheWindowAndOnTheTerminal)
{
    TempDir folder;
    const std::filesystem::path path = GetParam().make(folder);
    if (path.empty()) GTEST_SKIP() << "no such node here";
    const std::string expected = OpenError(path, GetParam().reason);
    const PrintResult printed = PrintFile(path);
    EXPECT_EQ(printed.status, 1);
    EXPECT_EQ(printed.out, "");
    EXPECT_EQ(printed.err, expected);

    AppDriver app;
    app.Run({}, [&](CMainFrame& frame) {
        app.OpenThroughDialog(frame, path);
        EXPECT_EQ(AppDriver::Tree(frame), "");
    });
    // An assertion and not an expectation, because the next line reads the first message and there
    // must be one.
    ASSERT_EQ(app.Messages().size(), 1u);
    EXPECT_EQ(app.Messages()[0] + "\n", expected);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FileKindMessage, testing::ValuesIn(kKindCases),
                         [](const testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

TEST(FileKinds, AnEmptyNameIsReportedAsEmpty)
{
    // The name stands between the curly quotes, so an empty one leaves them side by side.
    const std::string expected = "Could not open \u201C\u201D.\n\nThe file name is empty.\n";
    const PrintResult printed = PrintFile("");
    EXPECT_EQ(printed.status, 1);
    EXPECT_EQ(printed.err, expected);

    // The dialog never answers an empty name; the framework's open of one, as a drop would ask it.
    AppDriver app;
    // The open goes straight to the application object and must return no document. The message
    // count below then shows that the failure was reported once and not again by a later step.
    app.Run({}, [&](CMainFrame&) { EXPECT_EQ(AfxGetApp()->OpenDocumentFile(CString()), nullptr); });
    ASSERT_EQ(app.Messages().size(), 1u);
    EXPECT_EQ(app.Messages()[0] + "\n", expected);
}

// The stream gives the framework's reason for a device; it once let a block device through.
TEST(FileKinds, TheStreamRefusesADeviceAsTheFrameworkDoes)
{
    TempDir folder;
    const auto block = folder.Path() / "block.xml";
    std::vector<std::filesystem::path> devices{EndlessDevice(folder)};
    // The block device joins the list only where it can be made; the endless device is tested in
    // every run.
    if (mknod(block.c_str(), S_IFBLK | 0600, makedev(7, 0)) == 0) devices.push_back(block);
    for (const auto& device : devices) {
        // The stream is counted by references: it is made with new, starts with the creator's
        // reference and is given up with Release, not delete.
        auto* stream = new CFileStream;
        EXPECT_FALSE(stream->Open(WidePath(device).c_str())) << device;
        // The reason travels in the thread's last error, so it is read right after Open, before
        // another call can replace it.
        EXPECT_EQ(GetLastError(), ERROR_BAD_DEVICE) << device;
        char buffer[16];
        // Starting from 99 shows that a failing Read sets the count to zero itself and does not
        // just leave it alone.
        ULONG read = 99;
        EXPECT_EQ(stream->Read(buffer, sizeof buffer, &read), E_FAIL) << device;
        EXPECT_EQ(read, 0u);
        stream->Release();
    }
}

TEST(FileKinds, AnEndlessDeviceInTheWindowShowsOneMessageAndAnEmptyTree)
{
    TempDir folder;
    const auto device = EndlessDevice(folder);
    AppDriver app;
    app.Run({}, [&](CMainFrame& frame) {
        app.OpenThroughDialog(frame, device);
        // A refused open must leave no nodes behind, not even a root.
        EXPECT_EQ(AppDriver::Tree(frame), "");
    });
    ASSERT_EQ(app.Messages().size(), 1u);
    EXPECT_EQ(app.Messages()[0] + "\n", OpenError(device, kDevice));
}

TEST(FileKinds, AFileWithoutReadPermissionIsReportedByTheFramework)
{
    // Permission bits do not hold back the superuser, for whom the file would simply open and the
    // expected message never appear.
    if (geteuid() == 0) GTEST_SKIP() << "the superuser reads every file";
    TempDir folder;
    const auto file = folder.Write("secret.xml", "<r/>");
    // Write permission alone remains, so the file is still there and only reading it is refused.
    ASSERT_EQ(chmod(file.c_str(), 0200), 0);
    const PrintResult result = PrintFile(file);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, OpenError(file, "You do not have permission to use this file."));
}

// Between the framework's own open step and the stream's open the file can go or be replaced;
// the two steps are run here as the document's open hook runs them, with the change between.
TEST(FileKinds, AFileThatVanishesBeforeTheStreamOpensItGivesOneMessage)
{
    TempDir folder;
    const auto file = folder.Write("going.xml", "<going/>");
    AppDriver app;
    app.Run({}, [&](CMainFrame& frame) {
        auto* document = DYNAMIC_DOWNCAST(CTarnquillDoc, frame.GetActiveDocument());
        ASSERT_NE(document, nullptr);
        const CString path(WidePath(file));
        // The qualified name runs the base class's step alone and not the document's override,
        // which leaves room for the change before the load. TRUE shows that the framework accepted
        // the file while it still existed.
        ASSERT_EQ(document->CDocument::OnOpenDocument(path), TRUE);
        std::filesystem::remove(file);
        EXPECT_EQ(document->FindTreeView()->LoadXmlFile(path), FALSE);
        EXPECT_EQ(AppDriver::Tree(frame), "");
    });
    ASSERT_EQ(app.Messages().size(), 1u);
    // The one message is that of the failed read, since the framework's step had already
    // succeeded. A second message would mean that two layers reported the same failure.
    EXPECT_EQ(app.Messages()[0] + "\n", kUnreadable);
}

TEST(FileKinds, AFileReplacedBeforeTheStreamOpensItShowsTheReplacementWhole)
{
    TempDir folder;
    const auto file = folder.Write("swapped.xml", "<before><old/></before>");
    const auto replacement = folder.Write("replacement.xml", "<after><new/></after>");
    AppDriver app;
    app.Run({}, [&](CMainFrame& frame) {
        auto* document = DYNAMIC_DOWNCAST(CTarnquillDoc, frame.GetActiveDocument());
        const CString path(WidePath(file));
        ASSERT_EQ(document->CDocument::OnOpenDocument(path), TRUE);
        // The rename puts a different file under the same name. The load opens the path afresh, so
        // it must show only the new content, although the framework's step saw the old file.
        std::filesystem::rename(replacement, file);
        EXPECT_EQ(document->FindTreeView()->LoadXmlFile(path), TRUE);
        EXPECT_EQ(AppDriver::Tree(frame), "0 after\n  1 new\n");
    });
    EXPECT_TRUE(app.Messages().empty());
}

namespace {

// The real stream over a real file, which changes the file after its first Read, as another
// program writing the file while it is read would.
class CChangingFileStream final : public CStandInStream {
public:
    // The file is opened here, before any change, so the change reaches a stream that is already
    // open. A constructor cannot return the failure, so the test asks Opened.
    CChangingFileStream(const std::filesystem::path& path, std::function<void()> change) : m_change(std::move(change))
    {
        m_stream = new CFileStream;
        m_opened = m_stream->Open(WidePath(path).c_str());
    }
    bool Opened() const { return m_opened; }

    HRESULT Read(void* buffer, ULONG size, ULONG* read) override
    {
        // A small first read, so that the change falls in the middle of the document.
        const HRESULT result = m_stream->Read(buffer, m_reads == 0 ? std::min<ULONG>(size, 8) : size, read);
        // The change runs after the first read has filled the buffer: the parser gets up to 8
        // bytes of the old content, and later reads meet the changed file. The counter makes the
        // change happen once.
        if (m_reads++ == 0) m_change();
        return result;
    }

private:
    // Private, so the object can end only through Release; the inner stream's reference is given
    // back with it.
    ~CChangingFileStream() override { m_stream->Release(); }
    CFileStream* m_stream = nullptr;
    bool m_opened = false;
    std::function<void()> m_change;
    int m_reads = 0;
};

// Writes `bytes` at `offset` (or truncates to `offset` when `bytes` is null) behind the stream's back.
void ChangeFile(const std::filesystem::path& path, off_t offset, const char* bytes)
{
    // Opened without truncating and without replacing the file, so the change is made to the very
    // file the stream holds open. A new file renamed over it would leave that stream reading the
    // old content.
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // Bytes beyond those written stay as they were, so a shorter text leaves the old tail in
    // place. A failed assertion leaves only this function, not the test that called it.
    if (bytes) ASSERT_EQ(pwrite(fd, bytes, std::strlen(bytes), offset), static_cast<ssize_t>(std::strlen(bytes)));
    else ASSERT_EQ(ftruncate(fd, offset), 0);
    close(fd);
}

}  // namespace

TEST(FileKinds, AFileThatShrinksWhileItIsReadEndsWhereItWasCut)
{
    TempDir folder;
    const auto file = folder.Write("shrinking.xml", "<root>\n  <a/>\n  <b/>\n</root>\n");
    auto* stream = new CChangingFileStream(file, [&] { ChangeFile(file, 16, nullptr); });
    ASSERT_TRUE(stream->Opened());
    const LoadResult result = LoadFrom(stream);
    // Gives up the test's own reference, which it still holds after the load.
    stream->Release();
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.code, kNoElements);
    EXPECT_EQ(result.line, 3);
    EXPECT_EQ(result.position, 3);
    EXPECT_EQ(result.reason, "The document ends before the end tag of <root>.");
}

TEST(FileKinds, AFileThatGrowsWhileItIsReadIsReadToItsNewEnd)
{
    TempDir folder;
    const auto file = folder.Write("growing.xml", "<root>\n  <a/>\n</root>\n");
    // Offset 14 is where the end tag began, and the new text overwrites it and goes on, taking the
    // file from 22 to 29 bytes. A stream that kept to the size found at opening would stop after
    // 22, just past the `<` of the new end tag.
    auto* stream = new CChangingFileStream(file, [&] { ChangeFile(file, 14, "  <b/>\n</root>\n"); });
    ASSERT_TRUE(stream->Opened());
    const LoadResult result = LoadFrom(stream);
    stream->Release();
    ASSERT_TRUE(result.succeeded) << result.reason;
    EXPECT_EQ(DumpDomTree(result.document.Get()), DumpXml("<root>\n  <a/>\n  <b/>\n</root>\n"));
}

TEST(FileKinds, AFileRewrittenWhileItIsReadNeverMixesIntoAWellFormedLie)
{
    // The second half now belongs to another document: the parser sees the mix and refuses it.
    TempDir folder;
    // Both texts have lines of 8, 7 and 9 bytes, so the first read of 8 ends exactly after the
    // first line. The parser gets `<first>` from the old text and the rest from the new one.
    const auto file = folder.Write("rewritten.xml", "<first>\n  <a/>\n</first>\n");
    auto* stream = new CChangingFileStream(file, [&] { ChangeFile(file, 0, "<other>\n  <b/>\n</other>\n"); });
    const LoadResult result = LoadFrom(stream);
    stream->Release();
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.code, kTagMismatch);
    EXPECT_EQ(result.line, 3);
    EXPECT_EQ(result.position, 3);
}
