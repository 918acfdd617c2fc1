// Every loaded file stays open for the run, so thousands of loads use thousands of descriptors.
// The program raises its soft limit to the hard one at start-up; when a descriptor still cannot
// be had, the message says so, never an empty tree without a word. Run in a child process with
// a lowered limit.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include "HostileSupport.h"
#include "app/ResourceLimits.h"
#include "shell/MainFrame.h"

TEST(DescriptorLimit, StartUpRaisesTheSoftLimitToTheHardOne)
{
    const std::string answer = InChild("raise", [] {
        struct rlimit limit {};
        getrlimit(RLIMIT_NOFILE, &limit);
        const rlim_t hard = limit.rlim_max;
        limit.rlim_cur = std::min<rlim_t>(hard, 64);
        setrlimit(RLIMIT_NOFILE, &limit);
        const unsigned long raised = RaiseOpenFileLimit();
        getrlimit(RLIMIT_NOFILE, &limit);
        return std::to_string(raised == limit.rlim_cur) + " " + std::to_string(limit.rlim_cur == hard);
    });
    EXPECT_EQ(answer, "1 1");
}

TEST(DescriptorLimit, ThePrintModeSaysWhenNoDescriptorIsLeft)
{
    TempDir folder;
    const auto file = folder.Write("small.xml", "<small/>");
    const std::string answer = InChild("loads", [&] {
        struct rlimit limit {};
        getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = 64;
        setrlimit(RLIMIT_NOFILE, &limit);
        // Each load keeps one descriptor; the 64 run out well within 200 loads.
        int loaded = 0;
        for (int i = 0; i < 200; ++i) {
            const PrintResult result = PrintFile(file);
            if (result.status == 0 && result.out == "0 small\n" && result.err.empty()) {
                ++loaded;
                continue;
            }
            return std::to_string(loaded > 20) + "|" + std::to_string(result.status) + "|" + result.out + "|" + result.err;
        }
        return std::string("never ran out");
    });
    EXPECT_EQ(answer, "1|1||" + ("Could not open \u201C" + file.string() +
                                 "\u201D.\n\nToo many files are open. Close some programs or documents and try again.\n"));
}

TEST(DescriptorLimit, TheWindowSaysWhenNoDescriptorIsLeftAndKeepsNoHalfTree)
{
    TempDir folder;
    const auto file = folder.Write("small.xml", "<small><child/></small>");
    const std::string answer = InChild("window", [&] {
        struct rlimit limit {};
        getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = 64;
        setrlimit(RLIMIT_NOFILE, &limit);
        std::string outcome = "never ran out";
        // The window closes with descriptors to spare again: the sanitizers' own checks need some.
        const auto restore = [hard = limit.rlim_max] {
            struct rlimit raised {};
            getrlimit(RLIMIT_NOFILE, &raised);
            raised.rlim_cur = hard;
            setrlimit(RLIMIT_NOFILE, &raised);
        };
        AppDriver app;
        app.Run({}, [&](CMainFrame& frame) {
            for (int i = 0; i < 200; ++i) {
                app.OpenThroughDialog(frame, file);
                const std::string tree = AppDriver::Tree(frame);
                const std::vector<std::string> messages = app.Messages();
                if (messages.empty() && tree == "0 small\n  1 child\n") continue;
                outcome = std::to_string(i > 20) + "|" + std::to_string(messages.size()) + "|" +
                          (messages.empty() ? std::string() : messages.back()) + "|" + tree;
                restore();
                return;
            }
        });
        return outcome;
    });
    // The framework's own open fails first and says why; the last tree stays as it was.
    EXPECT_EQ(answer, "1|1|Could not open \u201C" + file.string() +
                          "\u201D.\n\nToo many files are open. Close some programs or documents and try again.|0 small\n  1 child\n");
}
