/*
 * Checks that FileDescriptor closes what it owns exactly once, and that opens refused by the file
 * layer leave no descriptor behind. The proof comes from the system, not from the owner: the end
 * of the data in a pipe, a query of the bare number, and a count of the process's open
 * descriptors. The refused opens come from a table and run while the fixture holds a handle on the
 * same file.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fcntl.h>
#include <ostream>
#include <unistd.h>

#include "platform/files/FileDescriptor.h"
#include "platform/files/Files.h"
#include "support/OpenFile.h"
#include "support/TempDir.h"

namespace {

// F_GETFD reads the descriptor's flags without changing anything, and fails when the number is not
// open.
bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

std::size_t OpenDescriptorCount()
{
    std::size_t count = 0;
    // Listing the folder takes a descriptor itself, which is counted too. The result is therefore
    // good for comparing two counts, as the extra one is in both.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

// A pipe whose write end is owned by a FileDescriptor: the read end sees the end of the data
// exactly when the owner has closed it.
struct OwnedPipe {
    // If pipe(2) fails, `writer` stays empty, which the test asserts on first.
    OwnedPipe()
    {
        int ends[2];
        if (pipe(ends) == 0) {
            readEnd = ends[0];
            writer = FileDescriptor(ends[1]);
        }
    }
    ~OwnedPipe() { close(readEnd); }
    bool WriterClosed() const
    {
        char byte;
        const int flags = fcntl(readEnd, F_GETFL);
        // A blocking read would wait as long as the write end is open. Without blocking it fails
        // with -1 then, and gives 0 once the last writer has closed.
        fcntl(readEnd, F_SETFL, flags | O_NONBLOCK);
        return read(readEnd, &byte, 1) == 0;
    }
    int readEnd = -1;
    FileDescriptor writer;
};

}  // namespace

TEST(FileDescriptor, ClosesWhenItGoesAndMovingHandsTheDescriptorOn)
{
    OwnedPipe pipe;
    ASSERT_TRUE(pipe.writer);
    // The number is noted now, because the move below takes it from `writer`.
    const int fd = pipe.writer.Get();
    {
        FileDescriptor moved = std::move(pipe.writer);
        EXPECT_FALSE(pipe.writer);
        EXPECT_EQ(moved.Get(), fd);
        FileDescriptor assigned;
        // The descriptor has now passed through three owners. The last of them closes it at the
        // end of the block.
        assigned = std::move(moved);
        EXPECT_FALSE(pipe.WriterClosed()) << "a move closed the descriptor";
    }
    EXPECT_TRUE(pipe.WriterClosed());
}

// A descriptor closed twice closes whatever file got its number in between.
TEST(FileDescriptor, ClosesOnceSoThatTheNumberCanBeReusedSafely)
{
    FileDescriptor owner(open("/dev/null", O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(owner);
    const int number = owner.Get();
    EXPECT_TRUE(owner.Close());
    EXPECT_FALSE(owner);
    // Opened without an owner: the number now belongs to a file that the old owner must leave
    // alone.
    const int reused = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(reused, number) << "the lowest free number is given out again";
    // From here on the emptied owner gets three chances to close again: Close, Reset, and the
    // destructor of an owner moved from it. If it still remembered the number, `reused` would be
    // closed.
    EXPECT_TRUE(owner.Close()) << "nothing left to close";
    owner.Reset();
    {
        FileDescriptor moved = std::move(owner);
    }
    EXPECT_TRUE(IsOpen(reused));
    close(reused);
}

TEST(FileDescriptor, ResetKeepsErrnoForTheFailureBeingReported)
{
    FileDescriptor owner(open("/dev/null", O_RDONLY | O_CLOEXEC));
    // Closing is itself a system call that may set errno. Code that gives up on an error may reset
    // the owner first and read errno afterwards.
    errno = ENOENT;
    owner.Reset();
    EXPECT_EQ(errno, ENOENT);
    // Negative numbers are not descriptors. Here -5 is turned into -1, the value that an empty
    // owner gives.
    FileDescriptor none(-5);
    EXPECT_FALSE(none);
    EXPECT_EQ(none.Get(), -1);
}

namespace {

struct RefusedOpenCase {
    const char* name;
    const char* path;
    DWORD access;
    DWORD share;
    DWORD disposition;
    DWORD error;
};
void PrintTo(const RefusedOpenCase& given, std::ostream* out) { *out << given.name; }

// The file is held open for reading, sharing reading only, while each case tries to open.
class RefusedOpen : public testing::TestWithParam<RefusedOpenCase> {
protected:
    void SetUp() override
    {
        m_folder.Write("held.xml", "<a/>");
        std::filesystem::create_directory(m_folder.Path() / "folder");
        // Sharing reading only makes the write rows fail, and reading itself makes the row that
        // shares nothing fail.
        m_held = OpenFile(m_folder.Path() / "held.xml", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
        ASSERT_NE(m_held, INVALID_HANDLE_VALUE);
    }
    // This runs before the members are destroyed, so the handle is closed before the folder goes.
    void TearDown() override { CloseHandle(m_held); }
    TempDir m_folder;
    HANDLE m_held = INVALID_HANDLE_VALUE;
};

}  // namespace

// Each refusal after open(2) succeeded gives its descriptor back: an open refused again and
// again (a reload of a file that another handle holds) must not use up the process's descriptors.
TEST_P(RefusedOpen, LeavesNoDescriptorOpen)
{
    const RefusedOpenCase& c = GetParam();
    // The held file's descriptor is already in this count.
    const std::size_t before = OpenDescriptorCount();
    // A leak of one descriptor per refusal would make the count grow by 3.
    for (int attempt = 0; attempt < 3; ++attempt) {
        EXPECT_EQ(OpenFile(m_folder.Path() / c.path, c.access, c.share, c.disposition), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(OpenDescriptorCount(), before);
    // Matters most for CREATE_ALWAYS: the file must not be emptied before the sharing has been
    // checked.
    EXPECT_EQ(ReadAll(m_folder.Path() / "held.xml"), "<a/>");
}

// Sharing is checked both ways. The reader with share mode 0 asks for access that the holder
// allows, but does not allow the reading that the holder already does.
INSTANTIATE_TEST_SUITE_P(
    Files, RefusedOpen,
    testing::Values(RefusedOpenCase{"WriterOfAFileThatDeniesWriting", "held.xml", GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, ERROR_SHARING_VIOLATION},
                    RefusedOpenCase{"TruncationOfAFileThatDeniesWriting", "held.xml", GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, CREATE_ALWAYS, ERROR_SHARING_VIOLATION},
                    RefusedOpenCase{"ReaderThatDeniesTheHoldersReading", "held.xml", GENERIC_READ, 0, OPEN_EXISTING,
                                    ERROR_SHARING_VIOLATION},
                    RefusedOpenCase{"Folder", "folder", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, ERROR_DIRECTORY},
                    RefusedOpenCase{"CreateAlwaysWithoutWriteAccess", "held.xml", GENERIC_READ, FILE_SHARE_READ,
                                    CREATE_ALWAYS, ERROR_INVALID_PARAMETER}),
    [](const testing::TestParamInfo<RefusedOpenCase>& info) { return std::string(info.param.name); });
