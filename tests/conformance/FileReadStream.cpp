/*
 * Reads a file through a descriptor the stream owns until its destructor; a failed open leaves it
 * negative, and each Read then returns E_FAIL.
 */
#include "FileReadStream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

CFileReadStream* CFileReadStream::Open(const std::string& path)
{
    return new CFileReadStream(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
}

CFileReadStream::~CFileReadStream()
{
    if (m_descriptor >= 0) ::close(m_descriptor);
}

HRESULT CFileReadStream::Read(void* buffer, ULONG size, ULONG* read)
{
    if (read) *read = 0;
    if (m_descriptor < 0) return E_FAIL;
    ssize_t count;
    do {
        count = ::read(m_descriptor, buffer, size);
    } while (count < 0 && errno == EINTR);
    if (count < 0) return E_FAIL;
    if (read) *read = static_cast<ULONG>(count);
    // A short read is still S_OK; a count of zero, as at the file's end, gives S_FALSE.
    return count == 0 ? S_FALSE : S_OK;
}
