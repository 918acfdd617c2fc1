// Runs the file-open helper as a second process: the way another instance of the program would
// open the same file, or another program would lock it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/win/WinTypes.h"

// The open's error code in the other process: 0 when it opened (it closes again at once).
DWORD OpenInOtherProcess(const std::filesystem::path& path, DWORD access, DWORD share, DWORD disposition);

// Locks that a program which knows nothing of share modes keeps on a file: classic POSIX locks
// (fcntl F_SETLK, owned by the process) or open-file-description locks, all for reading or all
// for writing, each on `length` bytes from `start` (a length of 0 reaches past every offset).
struct ByteRange {
    long long start;
    long long length;
};
struct ForeignLocks {
    enum class Style { Posix, OpenFileDescription };
    Style style;
    bool write;
    std::vector<ByteRange> ranges;
};

// Another process that holds the file open until this object goes.
class HolderProcess {
public:
    HolderProcess(const std::filesystem::path& path, DWORD access, DWORD share, DWORD disposition);
    // Holds `locks` on the file instead; OpenError is 0 once every lock is held, else an errno.
    HolderProcess(const std::filesystem::path& path, const ForeignLocks& locks);
    ~HolderProcess();
    HolderProcess(const HolderProcess&) = delete;
    HolderProcess& operator=(const HolderProcess&) = delete;

    // The holder's open result: 0 when it holds the file.
    DWORD OpenError() const { return m_openError; }
    // Closes the holder's file and waits until the process has ended.
    void Finish();

private:
    void Start(std::vector<std::string> arguments);

    int m_pid = -1;
    int m_input = -1;
    DWORD m_openError = 0xFFFFFFFFu;
};

