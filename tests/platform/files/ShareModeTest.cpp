/*
 * Checks which opens of a file are refused while another handle holds it, first within this
 * process, then under other names of the file and between two processes. A table drives the cases
 * within one process, where access and share mode are matched in both directions. The later tests
 * use the helper process as the second opener or as the holder; there writers exclude each other,
 * while a reader gets in even beside a writer that shares nothing. Refused opens that could empty
 * the file are followed by a look at its content, since the refusal must come before any
 * truncation.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "platform/files/Files.h"
#include "platform/files/HelperProcess.h"
#include "support/OpenFile.h"
#include "support/TempDir.h"

namespace {

// Not empty, so that a refused open which truncated the file anyway would show.
constexpr const char* kContent = "<doc>keep every byte</doc>";
constexpr DWORD kRead = GENERIC_READ;
constexpr DWORD kWrite = GENERIC_WRITE;
constexpr DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;
constexpr DWORD kShareRead = FILE_SHARE_READ;
constexpr DWORD kShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// One pair of opens: the held handle's access and share mode, then those of the second open, and
// whether that one succeeds. The name also becomes part of the test's name, so it must be unique
// and use only letters, digits and underscores.
struct ShareCase {
    const char* name;
    DWORD heldAccess;
    DWORD heldShare;
    DWORD access;
    DWORD share;
    DWORD disposition;
    bool allowed;
};

// GoogleTest prints the parameter with this. Access and share are in hexadecimal, so a shared
// reader shows as 80000000/1; std::dec then restores decimal for the disposition and whatever is
// printed later.
std::ostream& operator<<(std::ostream& out, const ShareCase& c)
{
    return out << c.name << " (held " << std::hex << c.heldAccess << "/" << c.heldShare << ", new " << c.access << "/"
               << c.share << std::dec << ", disposition " << c.disposition << ")";
}

// Each case gets a new fixture, and so a fresh file. m_folder must stay declared before m_file,
// whose initializer writes into it.
class ShareModeTest : public testing::TestWithParam<ShareCase> {
protected:
    TempDir m_folder;
    std::filesystem::path m_file = m_folder.Write("held.xml", kContent);
};

}  // namespace

// Opens the file twice in this process and compares the second result with the table. A refusal
// must give ERROR_SHARING_VIOLATION and leave the bytes alone, also for CREATE_ALWAYS and
// TRUNCATE_EXISTING.
TEST_P(ShareModeTest, SecondOpenFollowsTheHeldHandlesShareMode)
{
    const ShareCase& c = GetParam();
    const HANDLE held = OpenFile(m_file, c.heldAccess, c.heldShare, OPEN_EXISTING);
    ASSERT_NE(held, INVALID_HANDLE_VALUE) << GetLastError();

    const HANDLE second = OpenFile(m_file, c.access, c.share, c.disposition);
    if (c.allowed) {
        EXPECT_NE(second, INVALID_HANDLE_VALUE) << "error " << GetLastError();
        if (second != INVALID_HANDLE_VALUE) {
            EXPECT_TRUE(CloseHandle(second));
        }
    } else {
        EXPECT_EQ(second, INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
        EXPECT_EQ(ReadAll(m_file), kContent) << "a refused open changed the file";
    }
    // The open below shares nothing, so it succeeds only when both this handle and an allowed
    // second one have been released.
    EXPECT_TRUE(CloseHandle(held));
    // Once the holder is gone the file opens again, also for writing.
    const HANDLE after = OpenFile(m_file, kReadWrite, 0, OPEN_EXISTING);
    EXPECT_NE(after, INVALID_HANDLE_VALUE) << GetLastError();
    CloseHandle(after);
}

// Names read as holder, then newcomer. An open passes only if the held share covers the new access
// and the new share covers the held access. For example, a writer sharing read admits a reader by
// the first half, but a reader sharing only read is refused because it does not allow the writer
// already there; with kShareReadWrite it passes.
INSTANTIATE_TEST_SUITE_P(
    Files, ShareModeTest,
    testing::Values(
        ShareCase{"ReaderSharingRead_SecondReader", kRead, kShareRead, kRead, kShareRead, OPEN_EXISTING, true},
        ShareCase{"ReaderSharingRead_ReaderSharingWrite", kRead, kShareRead, kRead, kShareReadWrite, OPEN_EXISTING,
                  true},
        ShareCase{"ReaderSharingRead_ReaderSharingNothing", kRead, kShareRead, kRead, 0, OPEN_EXISTING, false},
        ShareCase{"ReaderSharingRead_WriterOpenExisting", kRead, kShareRead, kWrite, kShareAll, OPEN_EXISTING, false},
        ShareCase{"ReaderSharingRead_WriterCreateAlways", kRead, kShareRead, kWrite, kShareAll, CREATE_ALWAYS, false},
        ShareCase{"ReaderSharingRead_WriterTruncateExisting", kRead, kShareRead, kWrite, kShareAll, TRUNCATE_EXISTING,
                  false},
        ShareCase{"ReaderSharingRead_WriterOpenAlways", kRead, kShareRead, kReadWrite, kShareAll, OPEN_ALWAYS, false},
        ShareCase{"ExclusiveReader_ReaderSharingAll", kRead, 0, kRead, kShareAll, OPEN_EXISTING, false},
        ShareCase{"NoAccessSharingNothing_Reader", 0, 0, kRead, kShareAll, OPEN_EXISTING, false},
        ShareCase{"ReaderSharingAll_WriterSharingAll", kRead, kShareAll, kWrite, kShareAll, CREATE_ALWAYS, true},
        ShareCase{"ReaderSharingAll_WriterSharingWrite", kRead, kShareAll, kWrite, FILE_SHARE_WRITE, OPEN_EXISTING,
                  false},
        ShareCase{"WriterSharingRead_ReaderSharingRead", kWrite, kShareRead, kRead, kShareRead, OPEN_EXISTING, false},
        ShareCase{"WriterSharingRead_ReaderSharingReadWrite", kWrite, kShareRead, kRead, kShareReadWrite, OPEN_EXISTING,
                  true},
        ShareCase{"WriterSharingAll_WriterSharingAll", kWrite, kShareAll, kWrite, kShareAll, OPEN_EXISTING, true},
        ShareCase{"WriterSharingAll_WriterSharingRead", kWrite, kShareAll, kWrite, kShareRead, OPEN_EXISTING, false},
        ShareCase{"ReaderWriterSharingRead_ReaderSharingAll", kReadWrite, kShareRead, kRead, kShareAll, OPEN_EXISTING,
                  true},
        ShareCase{"ReaderWriterSharingRead_ReaderSharingRead", kReadWrite, kShareRead, kRead, kShareRead, OPEN_EXISTING,
                  false}),
    [](const testing::TestParamInfo<ShareCase>& info) { return std::string(info.param.name); });

// CREATE_NEW on an existing file is refused as existing before any share rule applies.
TEST(ShareMode, CreateNewOnAHeldFileReportsThatItExists)
{
    TempDir folder;
    const auto file = folder.Write("held.xml", kContent);
    const HANDLE held = OpenFile(file, kRead, kShareRead, OPEN_EXISTING);
    // The holder shares only reading, so a write open would also break the share rule. Getting
    // ERROR_FILE_EXISTS instead shows which check comes first.
    EXPECT_EQ(OpenFile(file, kWrite, kShareAll, CREATE_NEW), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_EQ(ReadAll(file), kContent);
    CloseHandle(held);
}

// The share rules follow the file itself and not the path used. The handle is held through the
// hard link, then a write is tried through the original name, the hard link and the symbolic link,
// which all lead to the same file.
TEST(ShareMode, SameFileUnderAnotherNameIsTheSameFile)
{
    TempDir folder;
    const auto file = folder.Write("held.xml", kContent);
    std::filesystem::create_hard_link(file, folder.Path() / "hard.xml");
    std::filesystem::create_symlink(file, folder.Path() / "soft.xml");
    const HANDLE held = OpenFile(folder.Path() / "hard.xml", kRead, kShareRead, OPEN_EXISTING);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    for (const char* name : {"held.xml", "hard.xml", "soft.xml"}) {
        // CREATE_ALWAYS would empty the file if one of the names slipped past the check, which the
        // content comparison after the loop would catch.
        EXPECT_EQ(OpenFile(folder.Path() / name, kWrite, kShareAll, CREATE_ALWAYS), INVALID_HANDLE_VALUE) << name;
        EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION) << name;
    }
    EXPECT_EQ(ReadAll(file), kContent);
    CloseHandle(held);
}

TEST(ShareMode, AnotherProcessCannotWriteAFileHeldForSharedReading)
{
    TempDir folder;
    const auto file = folder.Write("held.xml", kContent);
    const HANDLE held = OpenFile(file, kRead, kShareRead, OPEN_EXISTING);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    // The dispositions that truncate and those that only open must all be refused. The content is
    // compared after each, so that a failure names the disposition that did the damage.
    for (DWORD disposition : {CREATE_ALWAYS, TRUNCATE_EXISTING, OPEN_EXISTING, OPEN_ALWAYS}) {
        EXPECT_EQ(OpenInOtherProcess(file, kWrite, kShareAll, disposition), ERROR_SHARING_VIOLATION) << disposition;
        EXPECT_EQ(ReadAll(file), kContent) << disposition;
    }
    // Readers that let others read are still welcome.
    EXPECT_EQ(OpenInOtherProcess(file, kRead, kShareRead, OPEN_EXISTING), ERROR_SUCCESS);

    CloseHandle(held);
    // With the handle closed, even an open that shares nothing gets through, and the empty file
    // proves that the other process really acted.
    EXPECT_EQ(OpenInOtherProcess(file, kWrite, 0, CREATE_ALWAYS), ERROR_SUCCESS);
    EXPECT_EQ(ReadAll(file), "") << "the other process's CREATE_ALWAYS should have emptied the file";
}

TEST(ShareMode, ThisProcessCannotWriteAFileAnotherProcessHoldsForSharedReading)
{
    TempDir folder;
    const auto file = folder.Write("held.xml", kContent);
    // The constructor returns only after the helper has reported its open, so the file is already
    // held here. Without the assertion below, a failed holder would make the refusals that follow
    // look like faults of the share rules.
    HolderProcess holder(file, kRead, kShareRead, OPEN_EXISTING);
    ASSERT_EQ(holder.OpenError(), ERROR_SUCCESS);

    for (DWORD disposition : {CREATE_ALWAYS, TRUNCATE_EXISTING, OPEN_EXISTING}) {
        EXPECT_EQ(OpenFile(file, kWrite, kShareAll, disposition), INVALID_HANDLE_VALUE) << disposition;
        EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION) << disposition;
        EXPECT_EQ(ReadAll(file), kContent) << disposition;
    }
    const HANDLE reader = OpenFile(file, kRead, kShareRead, OPEN_EXISTING);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    CloseHandle(reader);

    // Finish waits for the process to end, so its hold is gone before the next open. Merely
    // signalling it would leave a race.
    holder.Finish();
    const HANDLE writer = OpenFile(file, kWrite, 0, TRUNCATE_EXISTING);
    EXPECT_NE(writer, INVALID_HANDLE_VALUE) << GetLastError();
    CloseHandle(writer);
    EXPECT_EQ(ReadAll(file), "");
}

// Reading needs no lock: a reader that denies writing once failed while another instance held
// the file for writing.
TEST(ShareMode, AnotherProcessesWriterDoesNotStopAReader)
{
    TempDir folder;
    const auto file = folder.Write("held.xml", kContent);
    HolderProcess holder(file, kWrite, 0, OPEN_EXISTING);
    ASSERT_EQ(holder.OpenError(), ERROR_SUCCESS);
    // The table refuses such readers within one process, for instance one sharing only read beside
    // a writer; across processes each of these share modes gets in. The 0u keeps the list's
    // elements of one type, which a braced list in a range-for needs.
    for (DWORD share : {kShareRead, 0u, kShareAll}) {
        const HANDLE reader = OpenFile(file, kRead, share, OPEN_EXISTING);
        ASSERT_NE(reader, INVALID_HANDLE_VALUE) << "share " << share << ", error " << GetLastError();
        // The content is 26 bytes long, so one read into 64 bytes takes all of it.
        char buffer[64];
        DWORD read = 0;
        EXPECT_TRUE(ReadFile(reader, buffer, sizeof buffer, &read, nullptr));
        EXPECT_EQ(std::string(buffer, read), kContent);
        CloseHandle(reader);
    }
    EXPECT_EQ(OpenFile(file, kWrite, kShareAll, OPEN_EXISTING), INVALID_HANDLE_VALUE)
        << "writers still wait their turn";
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
}

// Two writers of this process that share with each other hold one lock between them; closing
// the first once let other processes in while the second still wrote.
TEST(ShareMode, WriteLockPassesToTheRemainingWriterOfThisProcess)
{
    TempDir folder;
    const auto file = folder.Write("held.xml", kContent);
    const HANDLE first = OpenFile(file, kWrite, kShareAll, OPEN_EXISTING);
    const HANDLE second = OpenFile(file, kWrite, kShareAll, OPEN_EXISTING);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    ASSERT_NE(second, INVALID_HANDLE_VALUE);
    // Both writers share everything, and so does the newcomer, which within this process would be
    // enough. Another process is still refused, since between processes one writer shuts out the
    // rest whatever it shares.
    EXPECT_EQ(OpenInOtherProcess(file, kWrite, kShareAll, OPEN_EXISTING), ERROR_SHARING_VIOLATION);
    CloseHandle(first);
    // The second handle alone must keep the other process out; only after it closes too does the
    // same open succeed.
    EXPECT_EQ(OpenInOtherProcess(file, kWrite, kShareAll, OPEN_EXISTING), ERROR_SHARING_VIOLATION);
    CloseHandle(second);
    EXPECT_EQ(OpenInOtherProcess(file, kWrite, kShareAll, OPEN_EXISTING), ERROR_SUCCESS);
}
