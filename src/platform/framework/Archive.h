// CArchive: the stream a document's serialization reads from or writes to, over an open file.
// Writes are buffered and reach the file at Flush, or whenever a megabyte is waiting, so a large
// document never sits in memory twice; a failed write is remembered.
#pragma once

#include <string>

#include "platform/win/WinTypes.h"

class CArchive {
public:
    enum Mode { load = 1, store = 0 };

    CArchive(HANDLE file, Mode mode) : m_file(file), m_mode(mode) {}
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsLoading() const { return m_mode == load; }
    BOOL IsStoring() const { return m_mode == store; }

    // Reads up to `size` bytes; the count read (0 at the end or on failure).
    UINT Read(void* buffer, UINT size);
    // Nothing is written once the archive has failed.
    void Write(const void* buffer, UINT size);
    // Sends buffered bytes to the file; FALSE when a write failed or the archive was failed (the
    // error in GetError()).
    BOOL Flush();
    DWORD GetError() const { return m_error; }
    // Fails the archive with `error` (not ERROR_SUCCESS): a serialization that cannot produce its
    // content says why, and the save that runs it fails with that reason.
    void SetError(DWORD error)
    {
        if (!m_error) m_error = error;
    }

private:
    HANDLE m_file;
    Mode m_mode;
    std::string m_pending;
    DWORD m_error = 0;
};
