// CFileStream: the read-only IStream over one file through which the DOM reads a document.
#pragma once

#include "platform/com/ComObject.h"
#include "platform/com/Stream.h"
#include "platform/files/Files.h"

// What Read answers for a file that would wait: ERROR_CANT_WAIT as an HRESULT.
inline constexpr HRESULT kReadWouldWait = static_cast<HRESULT>(0x80070000u | ERROR_CANT_WAIT);

// Lives on the heap and starts with one reference, the creator's; it closes its file and
// deletes itself when Release takes the count to 0. It only reads, front to back: every other
// operation returns E_FAIL and writes none of its out-parameters.
class CFileStream final : public ComObject<CFileStream, ComInterfaces<IStream>, IStream> {
public:
    CFileStream();

    // Opens `path` for reading, letting others read but not write, and keeps whatever handle the
    // open returns; true exactly when the file is open. Only a regular file or a pipe is opened:
    // anything else fails with ERROR_BAD_DEVICE, as in the framework's open step (a device never
    // ends or waits for input), with the open's own error (ERROR_CANT_ACCESS_FILE for a socket,
    // ...) when it cannot be opened at all. After a failed open every Read fails.
    bool Open(LPCWSTR path);

    // S_OK and an added reference for IUnknown and IStream; null and E_NOINTERFACE for any other
    // interface (ISequentialStream too); E_POINTER and no change when `object` is null.
    using ComObject::QueryInterface;
    // Returns the new count.
    using ComObject::AddRef;
    // Returns the new count; at 0 the file is closed and the stream is gone.
    using ComObject::Release;

    // One read of up to `size` bytes into `buffer` at the file's position: S_OK with 1 byte or
    // more, S_FALSE with none (the end), kReadWouldWait at once when a regular file has no bytes
    // for now and a read would wait for them (/proc/kmsg: the wait could last for ever), E_FAIL
    // when the read fails otherwise or no file is open. A pipe's read waits for its writer to
    // write or to close. *read, when not null, gets the count in every case (0 on failure).
    HRESULT Read(void* buffer, ULONG size, ULONG* read) override;
    // E_FAIL; nothing is written and *written is left alone.
    HRESULT Write(const void* buffer, ULONG size, ULONG* written) override;

    // Each returns E_FAIL and writes nothing: the stream tells neither its size nor its position
    // and can be neither rewound, resized, copied, locked nor cloned.
    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override;
    HRESULT SetSize(ULARGE_INTEGER newSize) override;
    HRESULT CopyTo(IStream* target, ULARGE_INTEGER size, ULARGE_INTEGER* read, ULARGE_INTEGER* written) override;
    HRESULT Commit(DWORD flags) override;
    HRESULT Revert() override;
    HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD lockType) override;
    HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD lockType) override;
    HRESULT Stat(STATSTG* statistics, DWORD flags) override;
    HRESULT Clone(IStream** copy) override;

    // Beside the stream's own reading: the bytes that Read has handed out so far, which are the
    // document as loaded once the load has read to the end.
    ULONGLONG GetBytesRead() const { return m_bytesRead; }
    // Reads up to `size` bytes at `offset` of the file without moving the stream's position: S_OK
    // with 1 byte or more, S_FALSE with none (past the end), E_FAIL when the read fails or no file
    // is open. *read, when not null, gets the count in every case (0 on failure).
    HRESULT ReadAt(ULONGLONG offset, void* buffer, ULONG size, ULONG* read);
    // TRUE when the stream's file is the one `identity` names (GetFileInformationByHandleEx);
    // FALSE when it is another or no file is open.
    BOOL IsFile(const FILE_ID_INFO& identity) const;

    // The number of streams alive in the process, for tests and leak checks.
    static long LiveCount();

private:
    // Only Release destroys a stream.
    friend ComObject;
    ~CFileStream();

    HANDLE m_file = nullptr;
    ULONGLONG m_bytesRead = 0;
};
