// Helpers for the hostile-input tests: work done in a child process (for resource limits and
// peak memory), the peak memory of the calling process and sparse files; with the print mode run
// in-process and the whole application driven headless, which the application's tests share.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "support/AppDriver.h"
#include "support/PrintCapture.h"
#include "support/TempDir.h"

// True in a build with AddressSanitizer, whose shadow memory and quarantine of freed blocks make
// limits on memory or address space measure the sanitizer rather than the program.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderAddressSanitizer = true;
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif

// Runs `body` in a forked child process and hands back what it returned. The child ends with
// _exit, so nothing of the parent's tear-down runs twice. Fails the test when the child crashes
// or exits otherwise; `what` names it in that message.
std::string InChild(const std::string& what, const std::function<std::string()>& body);

// The peak resident set of this process so far, in KiB (getrusage's ru_maxrss).
long PeakResidentKiB();

// The message of the framework's open step when it cannot open `path`, as the print mode writes
// it: "Could not open", the path in quotes, then `reason` in a paragraph of its own.
std::string OpenError(const std::filesystem::path& path, const char* reason);

// A sparse file of `size` bytes: `head`, a hole (which reads as NUL bytes), then `tail` at the
// very end; false when the file system refuses.
bool MakeSparseFile(const std::filesystem::path& path, const std::string& head, std::uint64_t size,
                    const std::string& tail);
