// Every loaded file stays open for the run, so thousands of loads use thousands of descriptors.
// The program raises its soft limit to the hard one at start-up; when a descriptor still cannot
// be had, the message says so, never an empty tree without a word. Run in a child process with
// a lowered limit.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>

#include "HostileSupport.h"
#include "app/ResourceLimits.h"
#include "shell/MainFrame.h"

namespace {

struct rlimit OpenFileLimit()
{
    struct rlimit limit {};
    getrlimit(RLIMIT_NOFILE, &limit);
    return limit;
}

// Lowers this process's soft limit on open files to `soft` (the hard limit, when that is lower);
// what comes back puts the soft limit back at the hard one.
std::function<void()> LowerOpenFileLimit(rlim_t soft)
{
    struct rlimit limit = OpenFileLimit();
    limit.rlim_cur = std::min(limit.rlim_max, soft);
    setrlimit(RLIMIT_NOFILE, &limit);
    return [hard = limit.rlim_max] {
        struct rlimit raised = OpenFileLimit();
        raised.rlim_cur = hard;
        setrlimit(RLIMIT_NOFILE, &raised);
    };
}

constexpr const char* kTooManyFiles = "Too many files are open. Close some programs or documents and try again.";

}  // namespace

TEST(DescriptorLimit, StartUpRaisesTheSoftLimitToTheHardOne)
{
    const std::string answer = InChild("raise", [] {
        const rlim_t hard = OpenFileLimit().rlim_max;
        LowerOpenFileLimit(64);
        const unsigned long raised = RaiseOpenFileLimit();
        const rlim_t soft = OpenFileLimit().rlim_cur;
        return std::to_string(raised == soft) + " " + std::to_string(soft == hard);
    });
    EXPECT_EQ(answer, "1 1");
}

TEST(DescriptorLimit, ThePrintModeSaysWhenNoDescriptorIsLeft)
{
    TempDir folder;
    const auto file = folder.Write("small.xml", "<small/>");
    const std::string answer = InChild("loads", [&] {
        LowerOpenFileLimit(64);
        // Each load keeps one descriptor; the 64 run out well within 200 loads.
        int loaded = 0;
        for (int i = 0; i < 200; ++i) {
            const PrintResult result = PrintFile(file);
            if (result.status == 0 && result.out == "0 small\n" && result.err.empty()) {
                ++loaded;
                continue;
            }
            return std::to_string(loaded > 20) + "|" + std::to_string(result.status) + "|" + result.out + "|" +
                   result.err;
        }
        return std::string("never ran out");
    });
    EXPECT_EQ(answer, "1|1||" + OpenError(file, kTooManyFiles));
}

TEST(DescriptorLimit, TheWindowSaysWhenNoDescriptorIsLeftAndKeepsNoHalfTree)
{
    TempDir folder;
    const auto file = folder.Write("small.xml", "<small><child/></small>");
    const std::string answer = InChild("window", [&] {
        // The window closes with descriptors to spare again: the sanitizers' own checks need some.
        const auto restore = LowerOpenFileLimit(64);
        std::string outcome = "never ran out";
        AppDriver app;
        app.Run({}, [&](CMainFrame& frame) {
            for (int i = 0; i < 200; ++i) {
                app.OpenThroughDialog(frame, file);
                const std::string tree = AppDriver::Tree(frame);
                const std::vector<std::string> messages = app.Messages();
                if (messages.empty() && tree == "0 small\n  1 child\n") continue;
                // A message box's text has no line feed of its own at the end.
                outcome = std::to_string(i > 20) + "|" + std::to_string(messages.size()) + "|" +
                          (messages.empty() ? std::string() : messages.back() + "\n") + "|" + tree;
                restore();
                return;
            }
        });
        return outcome;
    });
    // The framework's own open fails first and says why; the last tree stays as it was.
    EXPECT_EQ(answer, "1|1|" + OpenError(file, kTooManyFiles) + "|0 small\n  1 child\n");
}
