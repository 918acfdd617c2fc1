// The file layer's read-progress hook: every successful read of a regular file reports the
// handle's position after it and the file's size; nothing is reported without a listener, for a
// failed read, or for a file that is not a regular file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files/Files.h"
#include "platform/files/ReadProgress.h"
#include "support/OpenFile.h"
#include "support/TempDir.h"

namespace {

struct Report {
    ULONGLONG position;
    ULONGLONG size;
    bool operator==(const Report&) const = default;
};

void PrintTo(const Report& report, std::ostream* out) { *out << report.position << "/" << report.size; }

void Record(void* context, ULONGLONG position, ULONGLONG size)
{
    static_cast<std::vector<Report>*>(context)->push_back({position, size});
}

class ReadProgress : public testing::Test {
protected:
    void TearDown() override
    {
        SetReadProgressListener(nullptr, nullptr);
        SetReadsCancelled(false);
    }
    TempDir m_folder;
    std::vector<Report> m_reports;
};

TEST_F(ReadProgress, EachReadReportsTheIncreasingPositionAndTheFileSize)
{
    const auto path = m_folder.Write("ten.xml", "0123456789");
    HANDLE file = OpenFile(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    SetReadProgressListener(&Record, &m_reports);
    char buffer[4];
    DWORD read = 0;
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(read, 0u);
    // The read at the end gives no bytes and no report.
    EXPECT_EQ(m_reports, (std::vector<Report>{{4, 10}, {8, 10}, {10, 10}}));
    CloseHandle(file);
}

TEST_F(ReadProgress, NothingIsReportedWithoutAListenerOrForAFailedRead)
{
    const auto path = m_folder.Write("ten.xml", "0123456789");
    HANDLE file = OpenFile(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    char buffer[4];
    DWORD read = 0;
    ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
    SetReadProgressListener(&Record, &m_reports);
    EXPECT_FALSE(ReadFile(file, nullptr, sizeof buffer, &read, nullptr));
    EXPECT_FALSE(ReadFile(INVALID_HANDLE_VALUE, buffer, sizeof buffer, &read, nullptr));
    EXPECT_TRUE(m_reports.empty());
    SetReadProgressListener(nullptr, &m_reports);
    ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
    EXPECT_TRUE(m_reports.empty());
    CloseHandle(file);
}

TEST_F(ReadProgress, AFileThatIsNotARegularFileReportsNothing)
{
    HANDLE file = OpenFile("/dev/zero", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE) GTEST_SKIP() << "no /dev/zero";
    SetReadProgressListener(&Record, &m_reports);
    char buffer[16];
    DWORD read = 0;
    ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(read, sizeof buffer);
    EXPECT_TRUE(m_reports.empty());
    CloseHandle(file);
}

// A cancelled load: its reads fail before they read anything, so that the reader stops where it
// is; a read at an offset (a save copying the shown file) goes on, and so do loads once the
// cancel is withdrawn.
TEST_F(ReadProgress, WhileReadsAreCancelledALoadsReadFailsAndReadsNothing)
{
    const auto path = m_folder.Write("ten.xml", "0123456789");
    HANDLE file = OpenFile(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    SetReadProgressListener(&Record, &m_reports);
    char buffer[4] = {};
    DWORD read = 99;
    SetReadsCancelled(true);
    EXPECT_TRUE(AreReadsCancelled());
    EXPECT_FALSE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_CANCELLED);
    EXPECT_EQ(read, 0u);
    EXPECT_TRUE(m_reports.empty());
    OVERLAPPED at{};
    at.Offset = 6;
    ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, &at));
    EXPECT_EQ(std::string(buffer, read), "6789");
    SetReadsCancelled(false);
    ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(std::string(buffer, read), "0123") << "the cancelled read moved nothing";
    EXPECT_EQ(m_reports, (std::vector<Report>{{4, 10}}));
    CloseHandle(file);
}

}  // namespace
