// Files whose reads wait. A pipe's reader waits for its writer, however slow, and reads to the
// end; a file that only looks like a regular file and would wait for data (a kernel's trace or
// message log) is never waited for: the open step refuses it when it has nothing to read, and a
// load that has read all it had ends with an error at once.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sched.h>
#include <string>

#include "HostileSupport.h"
#include "platform/files/Files.h"
#include "platform/files/HelperProcess.h"
#include "stream/FileStream.h"
#include "support/OpenFile.h"

namespace {

constexpr const char* kWouldWait = "Reading the file would wait for data that may never come.";
// What the load says when the file, having given all it had, would wait for more.
constexpr const char* kLoadWouldWait =
    "Error 0xC00CE580 on line 1, position 1\r\nReason: The file could not be read (error 0x8007022A).\n";

std::string Outcome(const PrintResult& result)
{
    return std::to_string(result.status) + "|" + result.out + "|" + result.err;
}

// Runs `body` in a child process that has tracefs mounted in a mount namespace of its own, on a
// trace instance of its own that nothing but `body` writes to; the instance is removed again
// once `body`'s own child process, which holds whatever it opened, has ended. "skip: ..." when
// that cannot be had (it needs the superuser).
std::string WithTraceInstance(const std::function<std::string(const std::filesystem::path&)>& body)
{
    return InChild("trace instance", [&]() -> std::string {
        if (geteuid() != 0) return "skip: mounting tracefs needs the superuser";
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return "skip: no mount namespace of its own";
        TempDir mountPoint;
        if (mount("tracefs", mountPoint.Path().c_str(), "tracefs", 0, nullptr) != 0) return "skip: no tracefs";
        const auto instance = mountPoint.Path() / "instances" / ("tarnquill-" + std::to_string(getpid()));
        std::string answer = "skip: no trace instance";
        if (mkdir(instance.c_str(), 0700) == 0) {
            // The pipe says it has data as soon as it has any, not once the buffer is half full.
            std::ofstream(instance / "buffer_percent") << "0\n";
            answer = InChild("trace reader", [&] { return body(instance); });
            rmdir(instance.c_str());
        }
        umount2(mountPoint.Path().c_str(), MNT_DETACH);
        return answer;
    });
}

}  // namespace

TEST(WaitingReads, ATracePipeIsRefusedWhileEmptyAndEndsTheLoadOnceItHasGivenWhatItHad)
{
    const std::string answer = WithTraceInstance([](const std::filesystem::path& instance) {
        const auto pipe = instance / "trace_pipe";
        // The path is the child's: the first line names it.
        std::string lines = pipe.string() + "\n";
        const HANDLE file = OpenFile(pipe, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
        if (file == INVALID_HANDLE_VALUE) return "no open: " + std::to_string(GetLastError());
        const BOOL ready = CanReadWithoutWaiting(file);
        lines += "ready " + std::to_string(ready) + " " + std::to_string(GetLastError()) + "\n";
        char buffer[256];
        DWORD read = 99;
        const BOOL succeeded = ReadFile(file, buffer, sizeof buffer, &read, nullptr);
        lines += "read " + std::to_string(succeeded) + " " + std::to_string(GetLastError()) + " " +
                 std::to_string(read) + "\n";
        CloseHandle(file);

        auto* stream = new CFileStream;
        const bool opened = stream->Open(WidePath(pipe).c_str());
        ULONG count = 99;
        char result[16];
        std::snprintf(result, sizeof result, "%08x",
                      static_cast<unsigned>(stream->Read(buffer, sizeof buffer, &count)));
        lines += "stream " + std::to_string(opened) + " " + result + " " + std::to_string(count) + "\n";
        stream->Release();

        lines += "empty " + Outcome(PrintFile(pipe));
        std::ofstream(instance / "trace_marker") << "<marker/>" << std::flush;
        lines += "marked " + Outcome(PrintFile(pipe));
        return lines;
    });
    if (answer.rfind("skip: ", 0) == 0) GTEST_SKIP() << answer.substr(6);
    const std::string path = answer.substr(0, answer.find('\n'));
    EXPECT_EQ(answer, path +
                          "\n"
                          "ready 0 554\n"
                          "read 0 554 0\n"
                          "stream 1 8007022a 0\n"
                          "empty 1||" +
                          OpenError(path, kWouldWait) + "marked 1||" + kLoadWouldWait);
}

TEST(WaitingReads, TheKernelsMessageLogIsNeverWaitedFor)
{
    struct stat status {};
    if (stat("/proc/kmsg", &status) != 0 || !S_ISREG(status.st_mode))
        GTEST_SKIP() << "no kernel message log at /proc/kmsg here";
    const HANDLE probe = OpenFile("/proc/kmsg", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    if (probe == INVALID_HANDLE_VALUE) GTEST_SKIP() << "/proc/kmsg cannot be opened here (it needs the superuser)";
    CloseHandle(probe);
    // The first load takes the messages that no reader of this file has taken yet (the journal
    // reads /dev/kmsg, which keeps them); its text is no XML. The second finds none, unless the
    // kernel logs one in between, which that load then reads before it would wait.
    const PrintResult first = PrintFile("/proc/kmsg");
    EXPECT_EQ(first.status, 1);
    EXPECT_EQ(first.out, "");
    const PrintResult second = PrintFile("/proc/kmsg");
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.out, "");
    EXPECT_TRUE(second.err == OpenError("/proc/kmsg", kWouldWait) || second.err == kLoadWouldWait) << second.err;
}

// A pipe's writer that was waiting for a reader writes the moment the framework's open step lets
// it in, a byte at a time, before the load has opened the pipe itself; such loads once ended as
// an empty or cut-short document, the writer stopped for want of a reader. The rest comes only
// after the reader has waited for it.
TEST(WaitingReads, APipeIsReadToItsEndHoweverItsWriterWrites)
{
    TempDir folder;
    const auto pipe = folder.Path() / "pipe.xml";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    PipeWriterProcess writer(pipe, 50, {"<!--" + std::string(4000, 'x') + "-->", "<doc>", "<a/></doc>"});
    if (!writer.CanTellWhenItWaits()) GTEST_SKIP() << "cannot tell when the writer waits for a reader";
    const PrintResult printed = PrintFile(pipe);
    EXPECT_EQ(writer.Finish(), 0) << "the writer found no reader";
    EXPECT_EQ(Outcome(printed), "0|0 doc\n  1 a\n|");
}

// A writer that keeps the pipe open without writing is waited for until it closes: the wait
// ends with it, and no limit could tell it from a slow writer, which must be read to its end.
TEST(WaitingReads, APipeWhoseWriterWritesNothingEndsWhenTheWriterCloses)
{
    TempDir folder;
    const auto pipe = folder.Path() / "pipe.xml";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    PipeWriterProcess writer(pipe, 100, {});
    if (!writer.CanTellWhenItWaits()) GTEST_SKIP() << "cannot tell when the writer waits for a reader";
    const PrintResult printed = PrintFile(pipe);
    EXPECT_EQ(writer.Finish(), 0);
    EXPECT_EQ(Outcome(printed), "1||Error 0xC00CE503 on line 1, position 1\r\nReason: The document is empty.\n");
}
