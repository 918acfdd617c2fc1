// Locks that other processes keep on a file: a program that knows nothing of share modes (classic
// POSIX or open-file-description locks, anywhere in the file or past its end) and a second
// instance of Tarnquill. Reading needs no lock, so each file still opens read-only and loads; a
// save onto it is refused while any lock is held; and once the other process lets go, the file
// that this process's load holds is kept from other instances' writers wherever the load could
// take its read locks.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "HostileSupport.h"
#include "platform/files/Files.h"
#include "platform/files/HelperProcess.h"
#include "shell/MainFrame.h"
#include "support/OpenFile.h"

namespace {

constexpr const char* kDocument = "<held><a/></held>";
constexpr const char* kDocumentTree = "0 held\n  1 a\n";
constexpr const char* kOther = "<other/>";
constexpr const char* kOtherTree = "0 other\n";

using Style = ForeignLocks::Style;

struct LockCase {
    const char* name;
    // The other process, or null for none.
    std::function<std::unique_ptr<HolderProcess>(const std::filesystem::path&)> hold;
    // Save As of another document onto the file goes through.
    bool saved;
    // After the other process has gone, another instance's writer is still refused, because the
    // load of this process took its read locks around what the other process held.
    bool guarded;
};
void PrintTo(const LockCase& given, std::ostream* out) { *out << given.name; }

auto Locks(ForeignLocks locks)
{
    return [locks](const std::filesystem::path& path) { return std::make_unique<HolderProcess>(path, locks); };
}

auto Instance(DWORD access, DWORD share)
{
    return [=](const std::filesystem::path& path) {
        return std::make_unique<HolderProcess>(path, access, share, OPEN_EXISTING);
    };
}

const LockCase kLockCases[] = {
    {"noOtherProcess", nullptr, true, true},
    {"posixWriteLockOnAByteFarPastTheEnd", Locks({Style::Posix, true, {{1 << 20, 1}}}), false, true},
    {"posixWriteLocksOnTwoBytes", Locks({Style::Posix, true, {{0, 1}, {5, 2}}}), false, true},
    {"posixWriteLockOnTheWholeFile", Locks({Style::Posix, true, {{0, 0}}}), false, false},
    {"posixReadLockOnTheWholeFile", Locks({Style::Posix, false, {{0, 0}}}), false, true},
    {"openFileDescriptionWriteLockFromTheMiddle", Locks({Style::OpenFileDescription, true, {{6, 0}}}), false, true},
    {"openFileDescriptionWriteLockOnTheWholeFile", Locks({Style::OpenFileDescription, true, {{0, 0}}}), false, false},
    {"secondInstanceLoadingIt", Instance(GENERIC_READ, FILE_SHARE_READ), false, true},
    {"secondInstanceWritingIt", Instance(GENERIC_WRITE, 0), false, false},
};

class ForeignLock : public testing::TestWithParam<LockCase> {};

}  // namespace

TEST_P(ForeignLock, ReadOnlyOpenLoadAndSave)
{
    const LockCase& given = GetParam();
    TempDir folder;
    const auto file = folder.Write("locked.xml", kDocument);
    const auto other = folder.Write("other.xml", kOther);
    std::unique_ptr<HolderProcess> holder = given.hold ? given.hold(file) : nullptr;
    if (holder) {
        ASSERT_EQ(holder->OpenError(), 0u);
    }

    // The open that the framework's open step and the stream make.
    const HANDLE reader = OpenFile(file, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE) << "error " << GetLastError();
    char buffer[64];
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(reader, buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(std::string(buffer, read), kDocument);
    CloseHandle(reader);

    // Before the load: a load holds its file for the rest of the run, and a save onto a file
    // that a load holds is refused for that reason.
    AppDriver app;
    app.Run({other}, [&](CMainFrame& frame) { app.SaveAs(frame, file); });
    if (given.saved) {
        EXPECT_TRUE(app.Messages().empty());
        EXPECT_EQ(ReadAll(file), kOther);
    } else {
        EXPECT_EQ(app.Messages(), std::vector<std::string>{"Could not save \u201C" + file.string() +
                                                           "\u201D.\n\nThe file is in use by another program."});
        EXPECT_EQ(ReadAll(file), kDocument);
    }

    const PrintResult printed = PrintFile(file);
    EXPECT_EQ(printed.status, 0);
    EXPECT_EQ(printed.out, given.saved ? kOtherTree : kDocumentTree);
    EXPECT_EQ(printed.err, "");

    holder.reset();
    EXPECT_EQ(OpenInOtherProcess(file, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING),
              given.guarded ? ERROR_SHARING_VIOLATION : ERROR_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(Situations, ForeignLock, testing::ValuesIn(kLockCases),
                         [](const testing::TestParamInfo<LockCase>& info) { return std::string(info.param.name); });
