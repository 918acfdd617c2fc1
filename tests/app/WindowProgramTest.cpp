// The program that scripts run holds the print and find modes alone; with a display it hands the
// desktop window to the window program beside it, in its own place and with the same arguments
// (in a build with the window; without it, the program says so and prints the tree).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/ProgramRun.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

namespace {

constexpr const char* kDocument = "<a><b/></a>";

// Every window library a script's run would otherwise wait for.
TEST(WindowProgram, ThePrintModeLoadsNoWindowLibrary)
{
    const ProgramRun run = RunProgram("/usr/bin/ldd", {TARNQUILL_BINARY});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.find("libQt6Widgets"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("libQt6Gui"), std::string::npos) << run.out;
}

#ifdef TARNQUILL_WINDOW_BINARY
// A program copied without its window program still shows the tree, and says why.
TEST(WindowProgram, WithoutTheWindowProgramTheTreeGoesToTheTerminal)
{
    TempDir folder;
    const std::filesystem::path alone = folder.Path() / "tarnquill";
    std::filesystem::copy_file(TARNQUILL_BINARY, alone);
    const std::filesystem::path file = folder.Write("a.xml", kDocument);
    ScopedEnvironment platform("QT_QPA_PLATFORM");
    platform.Set("offscreen");

    const ProgramRun run = RunProgram(alone.string(), {file.string()});

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "0 a\n  1 b\n");
    EXPECT_EQ(run.err,
              "tarnquill: the desktop window (tarnquill-window) could not be started: No such file or directory; "
              "showing the tree in the terminal instead.\n");
}

// With a display, the process becomes the window program and keeps running with its window.
TEST(WindowProgram, WithADisplayTheWindowProgramTakesThePlace)
{
    TempDir folder;
    const std::filesystem::path file = folder.Write("a.xml", kDocument);
    ScopedEnvironment platform("QT_QPA_PLATFORM");
    platform.Set("offscreen");
    ScopedEnvironment settings("XDG_CONFIG_HOME");
    settings.Set(folder.Path().string());

    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        execl(TARNQUILL_BINARY, "tarnquill", file.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    const std::filesystem::path exe = "/proc/" + std::to_string(child) + "/exe";
    const std::filesystem::path expected = std::filesystem::canonical(TARNQUILL_WINDOW_BINARY);
    bool became = false;
    int status = 0;
    bool ended = false;
    for (int attempt = 0; attempt < 200 && !became && !ended; ++attempt) {
        std::error_code error;
        became = std::filesystem::read_symlink(exe, error) == expected;
        ended = waitpid(child, &status, WNOHANG) == child;
        if (!became && !ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    EXPECT_TRUE(became) << "the process did not become " << expected;
    EXPECT_FALSE(ended) << "the window program ended by itself, status " << status;
}
#endif

}  // namespace
