/*
 * Makes a uniquely named folder under the system's temporary directory, writes test files into it
 * and removes it again in the destructor. The two free functions read a file back as bytes and
 * turn a path into wide text.
 */
#include "support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

#include "platform/win/Unicode.h"

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tarnquill-test-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so pattern holds the real name afterwards.
    if (!mkdtemp(pattern.data())) std::abort();
    m_path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // Tests may take permissions away; give them back so the folder can go.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, ignored);
    // The iterator enters a folder when it is advanced, after the loop body has restored that
    // folder's permissions.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_path, ignored))
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(m_path, ignored);
}

std::filesystem::path TempDir::Write(std::string_view name, std::string_view bytes) const
{
    const std::filesystem::path path = m_path / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    // An empty file inserts no characters, which merely sets failbit on content; str() still gives
    // an empty string.
    content << in.rdbuf();
    return content.str();
}

std::u16string WidePath(const std::filesystem::path& path) { return NameBytesToUtf16(path.native()); }
