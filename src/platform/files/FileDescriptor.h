// FileDescriptor: the one owner of an open descriptor of the system. It closes the descriptor
// exactly once: when it goes, on Reset, or by Close, which also tells whether the close worked.
// Moving hands the descriptor on and leaves the source owning nothing; copying is not allowed.
// Internal to the file layer.
#pragma once

#include <utility>

class FileDescriptor {
public:
    FileDescriptor() = default;
    // Takes `fd` over; a negative `fd` is no descriptor.
    explicit FileDescriptor(int fd) : m_fd(fd < 0 ? -1 : fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        if (this != &other) {
            Reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    ~FileDescriptor() { Reset(); }

    // The descriptor, still owned here; -1 for none.
    int Get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }

    // Closes the descriptor, if any, leaving errno as it was: the failure that made an open give
    // up is still there to be reported.
    void Reset();
    // Closes the descriptor now. True when it closed, or when there was none; false with errno
    // set otherwise. Either way nothing is owned afterwards: a descriptor whose close failed is
    // gone all the same (an interrupted close has still freed it).
    bool Close();

private:
    int m_fd = -1;
};
