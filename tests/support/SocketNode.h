// A socket in the file system: what a file name can name that is neither file, folder, pipe nor
// device.
#pragma once

#include <sys/stat.h>

#include <filesystem>

// Makes a socket node at `path` (as bind(2) leaves one, without making a socket: some test
// programs refuse network calls); false when the file system refuses.
inline bool MakeSocketNode(const std::filesystem::path& path) { return mknod(path.c_str(), S_IFSOCK | 0600, 0) == 0; }
