// Helpers for the hostile-input tests: the print mode run in-process with its output kept or
// only counted, the whole application driven headless, work done in a child process (for
// resource limits and peak memory), and the peak memory of the calling process.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/gui/headless/HeadlessUserInterface.h"
#include "support/TempDir.h"

class CMainFrame;

struct PrintResult {
    int status = -1;
    std::string out;
    std::string err;
};
// Runs the print mode on `path` as `tarnquill --print [--depth N] path` would, in this process.
PrintResult PrintFile(const std::filesystem::path& path, int depth = -1);

struct CountedPrint {
    int status = -1;
    std::size_t bytes = 0;   // of standard output
    std::size_t lines = 0;
    std::string head;        // the first kHeadBytes of standard output
    std::string err;
};
inline constexpr std::size_t kHeadBytes = 4096;
// The same, with standard output counted rather than kept (for outputs of many megabytes).
CountedPrint PrintCounting(const std::filesystem::path& path, int depth = -1);

// Runs `body` in a forked child process and hands back what it returned. The child ends with
// _exit, so nothing of the parent's tear-down runs twice. Fails the test when the child crashes
// or exits otherwise; `what` names it in that message.
std::string InChild(const std::string& what, const std::function<std::string()>& body);

// The peak resident set of this process so far, in KiB (getrusage's ru_maxrss).
long PeakResidentKiB();

// The whole program, headless: start-up with `files` on the command line, `whileRunning` inside
// the message loop with the main frame, then the window closed.
class AppDriver {
public:
    AppDriver();
    ~AppDriver();
    int Run(const std::vector<std::filesystem::path>& files, const std::function<void(CMainFrame&)>& whileRunning);
    void OpenThroughDialog(CMainFrame& frame, const std::filesystem::path& path);
    void SaveAs(CMainFrame& frame, const std::filesystem::path& path);
    void Save(CMainFrame& frame);
    static std::string Tree(CMainFrame& frame);
    // The text of every message box shown so far, in UTF-8.
    std::vector<std::string> Messages() const;
    CHeadlessUserInterface& UserInterface() { return m_ui; }

private:
    TempDir m_config;
    CHeadlessUserInterface m_ui;
};

// A sparse file of `size` bytes: `head`, a hole (which reads as NUL bytes), then `tail` at the
// very end; false when the file system refuses.
bool MakeSparseFile(const std::filesystem::path& path, const std::string& head, std::uint64_t size,
                    const std::string& tail);
