#include "stream/FileStream.h"

#include <atomic>
#include <cstring>

namespace {

std::atomic<long> g_liveStreams{0};

bool IsOpen(HANDLE file) { return file != nullptr && file != INVALID_HANDLE_VALUE; }

}  // namespace

CFileStream::CFileStream() { ++g_liveStreams; }

CFileStream::~CFileStream()
{
    if (IsOpen(m_file)) CloseHandle(m_file);
    --g_liveStreams;
}

long CFileStream::LiveCount() { return g_liveStreams.load(); }

bool CFileStream::Open(LPCWSTR path)
{
    // A second Open would otherwise leave the first file open for good.
    if (IsOpen(m_file)) CloseHandle(m_file);
    m_file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_file == INVALID_HANDLE_VALUE) return false;
    // A document is read from a file or a pipe. A device has no end (/dev/zero), waits for a
    // person (a terminal) or is a whole disk: a load from it would never finish or make no sense,
    // so it is refused as the framework's open step refuses it.
    const DWORD type = GetFileType(m_file);
    if (type != FILE_TYPE_DISK && type != FILE_TYPE_PIPE) {
        const DWORD error = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_BAD_DEVICE;
        CloseHandle(m_file);
        m_file = INVALID_HANDLE_VALUE;
        SetLastError(error);
        return false;
    }
    return true;
}

HRESULT CFileStream::Read(void* buffer, ULONG size, ULONG* read)
{
    DWORD count = 0;
    const BOOL succeeded = ReadFile(m_file, buffer, size, &count, nullptr);
    if (read) *read = count;
    // A file that would wait is told apart, so that whoever reports the failure can say why.
    if (!succeeded) return GetLastError() == ERROR_CANT_WAIT ? kReadWouldWait : E_FAIL;
    m_bytesRead += count;
    return count == 0 ? S_FALSE : S_OK;
}

HRESULT CFileStream::ReadAt(ULONGLONG offset, void* buffer, ULONG size, ULONG* read)
{
    OVERLAPPED position;
    position.Offset = static_cast<DWORD>(offset);
    position.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD count = 0;
    const BOOL succeeded = ReadFile(m_file, buffer, size, &count, &position);
    if (read) *read = count;
    if (!succeeded) return E_FAIL;
    return count == 0 ? S_FALSE : S_OK;
}

BOOL CFileStream::IsFile(const FILE_ID_INFO& identity) const
{
    FILE_ID_INFO own{};
    if (!IsOpen(m_file) || !GetFileInformationByHandleEx(m_file, FileIdInfo, &own, sizeof(own))) return FALSE;
    return own.VolumeSerialNumber == identity.VolumeSerialNumber &&
                   std::memcmp(own.FileId.Identifier, identity.FileId.Identifier, sizeof(own.FileId.Identifier)) == 0
               ? TRUE
               : FALSE;
}

HRESULT CFileStream::Write(const void* buffer, ULONG size, ULONG* written) { return E_FAIL; }

HRESULT CFileStream::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) { return E_FAIL; }

HRESULT CFileStream::SetSize(ULARGE_INTEGER newSize) { return E_FAIL; }

HRESULT CFileStream::CopyTo(IStream* target, ULARGE_INTEGER size, ULARGE_INTEGER* read, ULARGE_INTEGER* written)
{
    return E_FAIL;
}

HRESULT CFileStream::Commit(DWORD flags) { return E_FAIL; }

HRESULT CFileStream::Revert() { return E_FAIL; }

HRESULT CFileStream::LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD lockType) { return E_FAIL; }

HRESULT CFileStream::UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD lockType) { return E_FAIL; }

HRESULT CFileStream::Stat(STATSTG* statistics, DWORD flags) { return E_FAIL; }

HRESULT CFileStream::Clone(IStream** copy) { return E_FAIL; }
