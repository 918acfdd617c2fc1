// Opens `path` through the file layer with the given access, sharing and disposition and plain
// attributes; INVALID_HANDLE_VALUE with the last error set when it cannot. The caller closes it.
#pragma once

#include <filesystem>

#include "platform/files/Files.h"
#include "support/TempDir.h"

inline HANDLE OpenFile(const std::filesystem::path& path, DWORD access, DWORD share, DWORD disposition)
{
    return CreateFileW(WidePath(path).c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}
