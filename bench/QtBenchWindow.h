// The program's main window for a benchmark: offscreen unless the environment names a platform,
// its settings in a folder of its own (not the user's), File Open answered without a dialog, and
// any message box reported on standard error. A program run by hand, never by ctest.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "platform/framework/String.h"

class CQtMainWindow;

// Runs the program; once its main window is up (800 by 600), calls `body` with it and closes the
// window after. File Open opens the file that `nextFile` names at that moment. Returns what
// `body` returns, or 1 when no main window came up. `name` is the benchmark's, for its messages
// and its settings folder.
int RunInMainWindow(const char* name, std::function<CString()> nextFile, std::function<int(CQtMainWindow&)> body);

// A window benchmark's command line, `[--rounds N] FILE...` (5 rounds unless given); null, with
// the usage on standard error, when it is not one.
struct BenchArguments {
    int rounds = 5;
    std::vector<std::filesystem::path> files;
};
std::optional<BenchArguments> ParseBenchArguments(const char* name, int argc, char** argv);
