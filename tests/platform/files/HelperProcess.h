// Runs the file-open helper as a second process: the way another instance of the program would
// open the same file, another program would lock it, or a slow program would write into a pipe.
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

// Another process that writes `parts` into the named pipe at `path` as a slow program would
// (see file_open_helper write): it waits for a reader, writes the first part at once and each
// later one `pauseMilliseconds` after the reader has taken the one before, then closes. The
// constructor returns once the writer waits in its open for a reader, so that a reader opening
// the pipe from then on finds a writer.
class PipeWriterProcess {
public:
    PipeWriterProcess(const std::filesystem::path& path, int pauseMilliseconds, const std::vector<std::string>& parts);
    ~PipeWriterProcess();
    PipeWriterProcess(const PipeWriterProcess&) = delete;
    PipeWriterProcess& operator=(const PipeWriterProcess&) = delete;

    // False when the system does not show where the writer waits (no /proc/PID/syscall): a
    // reader may then come before it.
    bool CanTellWhenItWaits() const { return m_known; }

    // Tells the writer to stop waiting and waits until it has ended: 0 when it wrote every part,
    // else the errno that stopped it (ECANCELED: it was still waiting for the reader).
    int Finish();

private:
    int m_pid = -1;
    int m_input = -1;
    int m_status = -1;
    bool m_known = true;
};
