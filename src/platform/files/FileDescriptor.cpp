#include "platform/files/FileDescriptor.h"

#include <cerrno>
#include <unistd.h>

void FileDescriptor::Reset()
{
    const int saved = errno;
    Close();
    errno = saved;
}

bool FileDescriptor::Close()
{
    const int fd = std::exchange(m_fd, -1);
    if (fd < 0) return true;
    // Linux frees the descriptor even when close is interrupted; closing it again could close
    // another thread's newly opened file.
    return close(fd) == 0 || errno == EINTR;
}
