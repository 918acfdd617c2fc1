// The print mode run in this process, as `tarnquill --print [--depth N] FILE` would run it, with
// its output kept whole or only counted.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

struct PrintResult {
    int status = -1;
    std::string out;
    std::string err;
};
// Runs the print mode on `path` to a depth of `depth` (-1: every level); both outputs kept whole.
PrintResult PrintFile(const std::filesystem::path& path, int depth = -1);

struct CountedPrint {
    int status = -1;
    std::size_t bytes = 0;  // of standard output
    std::size_t lines = 0;
    std::string head;  // the first kHeadBytes of standard output
    std::string err;
};
inline constexpr std::size_t kHeadBytes = 4096;
// The same, with standard output counted rather than kept (for outputs of many megabytes).
CountedPrint PrintCounting(const std::filesystem::path& path, int depth = -1);
