// Runs the file-open helper as a second process, the way another instance of the program would
// open the same file.
#pragma once

#include <filesystem>

#include "platform/win/WinTypes.h"

// The open's error code in the other process: 0 when it opened (it closes again at once).
DWORD OpenInOtherProcess(const std::filesystem::path& path, DWORD access, DWORD share, DWORD disposition);

// Another process that holds the file open until this object goes.
class HolderProcess {
public:
    HolderProcess(const std::filesystem::path& path, DWORD access, DWORD share, DWORD disposition);
    ~HolderProcess();
    HolderProcess(const HolderProcess&) = delete;
    HolderProcess& operator=(const HolderProcess&) = delete;

    // The holder's open result: 0 when it holds the file.
    DWORD OpenError() const { return m_openError; }
    // Closes the holder's file and waits until the process has ended.
    void Finish();

private:
    int m_pid = -1;
    int m_input = -1;
    DWORD m_openError = 0xFFFFFFFFu;
};
