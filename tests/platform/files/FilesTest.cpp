/*
 * Checks the Win32-style file calls against real files, folders, pipes and sockets in temporary
 * folders. Most tests open through OpenFile, compare the handle with INVALID_HANDLE_VALUE and read
 * GetLastError directly afterwards, because a later call on the same thread may replace the code.
 * Where an open is refused, the files it named are read again to show that nothing was created or
 * emptied. Handles are plain values, so the tests close them by hand.
 */
#include <gtest/gtest.h>

#include <array>
#include <fcntl.h>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/Files.h"
#include "support/OpenFile.h"
#include "support/SocketNode.h"
#include "support/TempDir.h"

namespace {

// Gives the paths below the folder, one to a line and relative to it. Their order is the directory
// iterator's, so the result suits comparing an unchanged folder with itself, or a folder with a
// single entry.
std::string Listing(const std::filesystem::path& folder)
{
    std::string names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        names += entry.path().lexically_relative(folder).string() + "\n";
    return names;
}

// The path is relative to the fixture's folder. The share mode is not part of a row, as it is the
// same for all of them.
struct OpenErrorCase {
    const char* name;
    const char* path;
    DWORD access;
    DWORD disposition;
    DWORD error;
};

// GoogleTest prints a failing row with this. The stream would stay in hexadecimal, so it is set
// back before the disposition.
std::ostream& operator<<(std::ostream& out, const OpenErrorCase& c)
{
    return out << c.name << " (" << c.path << ", access " << std::hex << c.access << std::dec << ", disposition "
               << c.disposition << ")";
}

class OpenErrorTest : public testing::TestWithParam<OpenErrorCase> {
protected:
    // Each row starts from a new folder holding one file and one subfolder, so no row sees what
    // another did.
    void SetUp() override
    {
        m_folder.Write("file.xml", "<a/>");
        std::filesystem::create_directory(m_folder.Path() / "folder");
    }
    TempDir m_folder;
};

}  // namespace

TEST_P(OpenErrorTest, RefusesWithTheCodeAndChangesNothing)
{
    const OpenErrorCase& c = GetParam();
    // The listing shows a file that a refused open created after all, as CREATE_ALWAYS could.
    // Reading file.xml afterwards shows whether a refused open emptied it.
    const std::string before = Listing(m_folder.Path());
    const HANDLE file = OpenFile(m_folder.Path() / c.path, c.access, FILE_SHARE_READ, c.disposition);
    EXPECT_EQ(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(Listing(m_folder.Path()), before);
    EXPECT_EQ(ReadAll(m_folder.Path() / "file.xml"), "<a/>");
}

// A missing last name is "file not found", while a missing folder before it, or a file used as
// one, is "path not found". The dispositions run from CREATE_NEW (1) to TRUNCATE_EXISTING (5), so
// 0 and 6 lie just outside. Dispositions that empty an existing file need write access.
INSTANTIATE_TEST_SUITE_P(
    Files, OpenErrorTest,
    testing::Values(
        OpenErrorCase{"MissingFile", "missing.xml", GENERIC_READ, OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
        OpenErrorCase{"MissingFileTruncated", "missing.xml", GENERIC_WRITE, TRUNCATE_EXISTING, ERROR_FILE_NOT_FOUND},
        OpenErrorCase{"MissingFolder", "nowhere/file.xml", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
        OpenErrorCase{"CreateInMissingFolder", "nowhere/file.xml", GENERIC_WRITE, CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
        OpenErrorCase{"FileUsedAsFolder", "file.xml/inner.xml", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
        OpenErrorCase{"FolderForReading", "folder", GENERIC_READ, OPEN_EXISTING, ERROR_DIRECTORY},
        OpenErrorCase{"FolderForWriting", "folder", GENERIC_WRITE, CREATE_ALWAYS, ERROR_DIRECTORY},
        OpenErrorCase{"CreateNewOnExisting", "file.xml", GENERIC_WRITE, CREATE_NEW, ERROR_FILE_EXISTS},
        OpenErrorCase{"UnknownDisposition", "file.xml", GENERIC_READ, 6, ERROR_INVALID_PARAMETER},
        OpenErrorCase{"NoDisposition", "file.xml", GENERIC_READ, 0, ERROR_INVALID_PARAMETER},
        OpenErrorCase{"TruncateWithoutWriteAccess", "file.xml", GENERIC_READ, TRUNCATE_EXISTING,
                      ERROR_INVALID_PARAMETER},
        OpenErrorCase{"CreateAlwaysOverExistingWithoutWriteAccess", "file.xml", GENERIC_READ, CREATE_ALWAYS,
                      ERROR_INVALID_PARAMETER},
        OpenErrorCase{"UnknownAccessBits", "file.xml", 0x10000000, OPEN_EXISTING, ERROR_INVALID_PARAMETER}),
    [](const testing::TestParamInfo<OpenErrorCase>& info) { return std::string(info.param.name); });

TEST(CreateFileW, RefusesPathsThatAreNotFileNames)
{
    // A null path is a bad argument, while an empty one is a bad name: the two have different
    // codes.
    EXPECT_EQ(CreateFileW(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(CreateFileW(u"", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_BAD_PATHNAME);

    // An unpaired surrogate that stands for no byte must not be turned into another name that
    // might exist; nor may escaped bytes that spell UTF-8 open the file that UTF-8 names.
    TempDir folder;
    folder.Write("\xEF\xBF\xBD.xml", "<a/>");
    folder.Write("\xC3\xA9.xml", "<b/>");
    // The usual conversion turns the lone U+D800 into EF BF BD, the name of the first file. In the
    // second name the units DCC3 and DCA9 stand for the bytes C3 and A9, which together spell the
    // second file's name. CREATE_ALWAYS would empty either file if its name were reached.
    for (const std::u16string name : {u"/\xD800.xml", u"/\xDCC3\xDCA9.xml"}) {
        const std::u16string path = WidePath(folder.Path()) + name;
        EXPECT_EQ(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
                  INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
    }
    // Both files still have their text, so neither was opened in place of the refused name.
    EXPECT_EQ(ReadAll(folder.Path() / "\xEF\xBF\xBD.xml"), "<a/>");
    EXPECT_EQ(ReadAll(folder.Path() / "\xC3\xA9.xml"), "<b/>");
}

namespace {

// The name is a std::string, so that a row can build one of 255 bytes.
struct NameCase {
    const char* name;
    std::string bytes;
};
void PrintTo(const NameCase& given, std::ostream* out) { *out << given.name; }

class FileNameBytes : public testing::TestWithParam<NameCase> {};

}  // namespace

// A name is bytes: the file that CreateFileW makes has exactly the name's bytes, and a file that
// has them opens, whether or not they are UTF-8.
TEST_P(FileNameBytes, ReachTheSystemUnchanged)
{
    TempDir folder;
    // On POSIX systems a filesystem path keeps the bytes it is given, so nothing is converted
    // before OpenFile.
    const std::filesystem::path made = folder.Path() / GetParam().bytes;
    HANDLE file = OpenFile(made, GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, "<r/>", 4, &written, nullptr));
    CloseHandle(file);
    // The folder must hold this one name and no other. A changed byte or a second file would make
    // the listing differ, and the row with a newline in its name compares just as well.
    EXPECT_EQ(Listing(folder.Path()), GetParam().bytes + "\n");

    // Now the other way round: the file is there first and the file layer has to find it. A second
    // folder keeps the file made above out of it.
    TempDir other;
    const std::filesystem::path existing = other.Write(GetParam().bytes, "<s/>");
    file = OpenFile(existing, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
    char buffer[8];
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(std::string(buffer, read), "<s/>");
    CloseHandle(file);
    // Deleting takes the UTF-16 form of the path, so the name has to survive the way back to bytes
    // here too.
    EXPECT_TRUE(DeleteFileW(WidePath(existing).c_str()));
    EXPECT_FALSE(std::filesystem::exists(existing));
}

// A lone E9, 83 or FF is not valid UTF-8, so these names must pass without being replaced. The 255
// bytes are the longest name that Linux allows, and none of them is valid on its own: a form that
// grew during conversion would no longer fit.
INSTANTIATE_TEST_SUITE_P(Names, FileNameBytes,
                         testing::Values(NameCase{"utf8", "caf\xC3\xA9.xml"}, NameCase{"latin1", "caf\xE9.xml"},
                                         NameCase{"shiftJis", "\x83\x65\x83\x58\x83\x67.xml"},
                                         NameCase{"loneFF", "\xFF"}, NameCase{"newline", "two\nlines.xml"},
                                         NameCase{"longest", std::string(255, '\xE9')}),
                         [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

TEST(CreateFileW, NamesTheKindOfWhatCannotBeOpenedWithoutWaiting)
{
    TempDir folder;
    // open(2) says "no such device or address" for all of these; the answer says what they are.
    const auto socket = folder.Path() / "socket.xml";
    // An open(2) of a socket's name fails whatever the access, so the code has to come from
    // looking at what the name stands for.
    ASSERT_TRUE(MakeSocketNode(socket));
    EXPECT_EQ(OpenFile(socket, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_CANT_ACCESS_FILE);

    const auto fifo = folder.Path() / "pipe.xml";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening a pipe for writing without blocking fails at once when there is no reader, where a
    // blocking open would wait for one.
    EXPECT_EQ(OpenFile(fifo, GENERIC_WRITE, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE) << "nobody reads the pipe";
    EXPECT_EQ(GetLastError(), ERROR_BAD_FILE_TYPE);

    // Telling the kinds apart must not cover up the plain case, in which there is nothing at that
    // name.
    EXPECT_EQ(OpenFile(folder.Path() / "missing.xml", GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(CreateFileW, UnreadableFileIsAccessDenied)
{
    if (geteuid() == 0) GTEST_SKIP() << "running as root, which reads files whatever their permissions";
    TempDir folder;
    const auto file = folder.Write("secret.xml", "<a/>");
    // With no permission bits left even the owner may not read the file. Removing it later takes
    // rights on the folder, not on the file.
    std::filesystem::permissions(file, std::filesystem::perms::none);
    EXPECT_EQ(OpenFile(file, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(CreateFileW, DispositionsCreateTruncateOrKeep)
{
    TempDir folder;
    const auto file = folder.Path() / "made.xml";

    HANDLE handle = OpenFile(file, GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    // "<made/>" is 7 bytes, without the literal's NUL.
    EXPECT_TRUE(WriteFile(handle, "<made/>", 7, &written, nullptr));
    EXPECT_EQ(written, 7u);
    CloseHandle(handle);
    EXPECT_EQ(ReadAll(file), "<made/>");

    // The open succeeds, yet the last error says that the file was there already. That is how a
    // caller can tell this from a new file, and it must be read before another call changes it.
    handle = OpenFile(file, GENERIC_READ, 0, OPEN_ALWAYS);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    CloseHandle(handle);
    EXPECT_EQ(ReadAll(file), "<made/>");

    // The same code as for OPEN_ALWAYS, but this disposition empties the file.
    handle = OpenFile(file, GENERIC_WRITE, 0, CREATE_ALWAYS);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    CloseHandle(handle);
    EXPECT_EQ(ReadAll(file), "");

    // OPEN_ALWAYS makes a missing file even with read access alone.
    handle = OpenFile(folder.Path() / "fresh.xml", GENERIC_READ, 0, OPEN_ALWAYS);
    EXPECT_NE(handle, INVALID_HANDLE_VALUE);
    // A successful open that made the file sets the code to success, so that an
    // ERROR_ALREADY_EXISTS from an earlier open is not taken for this one's.
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(handle);
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "fresh.xml"));
}

TEST(CreateFileW, FifoOpensWithoutAWriterAndThenReadsWhatComes)
{
    TempDir folder;
    const auto fifo = folder.Path() / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // With no writer yet a blocking open would wait here for good.
    const HANDLE reader = OpenFile(fifo, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE) << GetLastError();

    // A non-blocking open for writing works only while somebody has the pipe open for reading, so
    // it also shows that `reader` really holds it.
    const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    // Four bytes fit into the pipe's buffer, so one thread can write first and read afterwards.
    ASSERT_EQ(write(writer, "<a/>", 4), 4);
    close(writer);
    std::array<char, 16> buffer{};
    // A count that no read here can give, so that one left unwritten shows.
    DWORD read = 99;
    // The bytes stay in the pipe after its writer has closed. This read takes them, and the next
    // one finds the end.
    EXPECT_TRUE(ReadFile(reader, buffer.data(), buffer.size(), &read, nullptr));
    EXPECT_EQ(std::string(buffer.data(), read), "<a/>");
    // The end of the data is a success with a count of 0, not a failure.
    EXPECT_TRUE(ReadFile(reader, buffer.data(), buffer.size(), &read, nullptr));
    EXPECT_EQ(read, 0u);
    CloseHandle(reader);
}

TEST(ReadFile, ReadsOnceAtThePositionUntilTheEnd)
{
    TempDir folder;
    // Ten bytes asked for six at a time come as 6, 4 and 0.
    const HANDLE file = OpenFile(folder.Write("ten.xml", "0123456789"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    char buffer[8] = {};
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(file, buffer, 6, &read, nullptr));
    EXPECT_EQ(std::string(buffer, read), "012345");
    // Fewer bytes than asked for is still a success, so a caller has to go by the count.
    EXPECT_TRUE(ReadFile(file, buffer, 6, &read, nullptr));
    EXPECT_EQ(std::string(buffer, read), "6789");
    EXPECT_TRUE(ReadFile(file, buffer, 6, &read, nullptr));
    EXPECT_EQ(read, 0u);
    // With nothing asked for, the count pointer may be null as well.
    EXPECT_TRUE(ReadFile(file, buffer, 0, nullptr, nullptr));
    CloseHandle(file);
}

// A read at an offset (the copy of a shown document) neither moves nor is moved by the reader
// that holds the handle.
TEST(ReadFile, AReadAtAnOffsetLeavesTheFilesPositionAlone)
{
    TempDir folder;
    const auto path = folder.Write("file.xml", "0123456789");
    const HANDLE reader = OpenFile(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    char buffer[8] = {};
    DWORD read = 0;
    // Moves the handle's position to 3, which the reads at an offset must leave as it is.
    ASSERT_TRUE(ReadFile(reader, buffer, 3, &read, nullptr));
    OVERLAPPED position;
    position.Offset = 6;
    // Eight bytes are asked for at offset 6, but only four are left.
    ASSERT_TRUE(ReadFile(reader, buffer, 8, &read, &position));
    EXPECT_EQ(std::string(buffer, read), "6789");
    // Offset 10 is the file's length, one past its last byte.
    position.Offset = 10;
    ASSERT_TRUE(ReadFile(reader, buffer, 8, &read, &position));
    EXPECT_EQ(read, 0u) << "past the end";
    // Had the read at offset 6 moved the position to the end, this one would give nothing.
    ASSERT_TRUE(ReadFile(reader, buffer, 2, &read, nullptr));
    EXPECT_EQ(std::string(buffer, read), "34") << "the reader goes on where it was";
    EXPECT_TRUE(CloseHandle(reader));
}

TEST(ReadFile, FailuresReportTheCodeAndAZeroCount)
{
    TempDir folder;
    const auto path = folder.Write("file.xml", "<a/>");
    // Several handles on this file are open at once, one of them for writing. Each therefore
    // shares both reading and writing, or the later opens would be refused.
    const HANDLE writeOnly = OpenFile(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    // The value is kept after the handle is closed, to see that it is no longer accepted.
    const HANDLE closed = OpenFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    ASSERT_TRUE(CloseHandle(closed));
    // Opened after `closed` has gone: if it got the same value, the row for the closed handle
    // would read this file and fail.
    const HANDLE reader = OpenFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    const auto fifo = folder.Path() / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const HANDLE pipe = OpenFile(fifo, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    OVERLAPPED atStart;

    // A null `overlapped` means a plain read at the handle's own position.
    struct Row {
        const char* name;
        HANDLE handle;
        OVERLAPPED* overlapped;
        DWORD error;
    };
    for (const Row& row : {Row{"null", nullptr, nullptr, ERROR_INVALID_HANDLE},
                           Row{"invalid", INVALID_HANDLE_VALUE, nullptr, ERROR_INVALID_HANDLE},
                           Row{"closed", closed, nullptr, ERROR_INVALID_HANDLE},
                           Row{"write only", writeOnly, nullptr, ERROR_ACCESS_DENIED},
                           Row{"an offset in a pipe", pipe, &atStart, ERROR_INVALID_PARAMETER}}) {
        char buffer[4];
        // A failed read has to overwrite this with 0, so that a caller who looks at the count
        // alone does not use bytes that were never read.
        DWORD read = 1234;
        EXPECT_FALSE(ReadFile(row.handle, buffer, sizeof buffer, &read, row.overlapped)) << row.name;
        EXPECT_EQ(GetLastError(), row.error) << row.name;
        EXPECT_EQ(read, 0u) << row.name;
    }
    DWORD written = 1234;
    // The mirror of the write-only row: writing through a handle opened for reading. The file's
    // text is compared afterwards.
    EXPECT_FALSE(WriteFile(reader, "x", 1, &written, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(ReadAll(path), "<a/>");

    // A second close is refused with a code, just like a read through the closed handle.
    EXPECT_FALSE(CloseHandle(closed));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(CloseHandle(nullptr));
    EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
    // The calls refused above did the open handles no harm: they still close.
    EXPECT_TRUE(CloseHandle(reader));
    EXPECT_TRUE(CloseHandle(pipe));
    EXPECT_TRUE(CloseHandle(writeOnly));
}

TEST(CanReadWithoutWaiting, AFileOnADiskIsAlwaysReadyAndNothingButARegularFileIsAsked)
{
    TempDir folder;
    const HANDLE file = OpenFile(folder.Write("doc.xml", "<a/>"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_TRUE(CanReadWithoutWaiting(file));
    char buffer[8];
    DWORD read = 0;
    // The check above came before this read. Getting the text from its very start shows that it
    // did not move the position.
    ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
    EXPECT_TRUE(CanReadWithoutWaiting(file)) << "at the end a read answers at once too";
    EXPECT_EQ(std::string(buffer, read), "<a/>") << "the check read nothing";

    const auto fifo = folder.Path() / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const HANDLE pipe = OpenFile(fifo, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    // False alone does not say why, so the last error must be read: a pipe is the wrong type, and
    // a closed handle, below, an invalid one.
    EXPECT_FALSE(CanReadWithoutWaiting(pipe));
    EXPECT_EQ(GetLastError(), ERROR_BAD_FILE_TYPE);
    CloseHandle(pipe);
    CloseHandle(file);
    EXPECT_FALSE(CanReadWithoutWaiting(file));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(GetLastError, BelongsToTheCallingThread)
{
    // Set before the other thread starts, so both directions are covered: the new thread begins
    // with success and not with this code, and the code it sets itself does not come back here.
    SetLastError(ERROR_SHARING_VIOLATION);
    std::thread([] {
        EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
        SetLastError(ERROR_DISK_FULL);
    }).join();
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
}

TEST(FormatErrorMessage, GivesSentencesAndNamesUnknownCodes)
{
    EXPECT_EQ(FormatErrorMessage(ERROR_SHARING_VIOLATION), u"The file is in use by another program.");
    EXPECT_EQ(FormatErrorMessage(ERROR_FILE_NOT_FOUND), u"The file does not exist.");
    // A code without a sentence of its own gets a general one that carries its number.
    EXPECT_EQ(FormatErrorMessage(4242), u"The operation failed (error 4242).");
    EXPECT_EQ(FormatErrorMessage(ERROR_BAD_PATHNAME), u"The file name is empty.");
    EXPECT_EQ(FormatErrorMessage(ERROR_BAD_DEVICE), u"This is a device, not a file.");
    EXPECT_EQ(FormatErrorMessage(ERROR_CANT_ACCESS_FILE), u"This is a socket, not a regular file.");
    EXPECT_EQ(FormatErrorMessage(ERROR_CANT_WAIT), u"Reading the file would wait for data that may never come.");
    // The general sentence contains "error " before the number. Not finding that text shows that a
    // code has its own sentence, without repeating all the sentences here.
    for (DWORD code : {ERROR_PATH_NOT_FOUND, ERROR_TOO_MANY_OPEN_FILES, ERROR_ACCESS_DENIED, ERROR_INVALID_HANDLE,
                       ERROR_NOT_ENOUGH_MEMORY, ERROR_WRITE_FAULT, ERROR_READ_FAULT, ERROR_HANDLE_DISK_FULL,
                       ERROR_FILE_EXISTS, ERROR_INVALID_PARAMETER, ERROR_DISK_FULL, ERROR_DIRECTORY})
        EXPECT_EQ(FormatErrorMessage(code).find(u"error "), std::u16string::npos) << code;
}
