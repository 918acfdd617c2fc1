// The platform's file calls: open with a share mode, read, write, close, the calling thread's
// last error with a text for it, and interlocked increment and decrement. Every path is a name
// in UTF-16 as CreateFileW describes it, which the calls turn back into the name's own bytes.
//
// Share modes between handles of this process follow the platform's rules exactly: an open is
// refused with ERROR_SHARING_VIOLATION when it asks for an access that an open handle on the
// same file does not share, or when an open handle has an access that the new share mode does
// not allow. A file is the same file when its device and inode are the same, whatever its path.
//
// Across processes the share mode is carried by open-file-description locks, which every
// cooperating process (a second instance of the program among them) honours:
//   - a handle with GENERIC_WRITE takes a write lock over the whole file, and its open fails with
//     ERROR_SHARING_VIOLATION when another process holds any lock on the file;
//   - any other handle whose share mode lacks FILE_SHARE_WRITE takes read locks on every byte
//     that no other process holds write-locked, and opens whatever the others hold: reading needs
//     no lock, so a lock that another program keeps (a classic POSIX lock on one byte past the
//     end, a write lock over the whole file) never stops it;
//   - a reader that shares writing takes no lock.
// So a file held open by a handle that denies writing (FILE_SHARE_READ alone, say) cannot be
// opened for writing by this process or by another, with one exception: a reader that opened
// while another process held the whole file write-locked (another instance writing it, say)
// holds no lock, and other processes can write the file while it is open. Across processes this
// differs from the platform in two ways: two writers never share a file, even when both allow
// it, and a reader is never refused, whatever the share mode of another process's handle.
// Non-cooperating programs are not stopped. On a file system without locks the open goes on
// without one.
//
// Every refusal happens before the file is changed: CREATE_ALWAYS and TRUNCATE_EXISTING truncate
// only after the share rules and the lock have allowed the open, and a file that the refused open
// had just created is removed again.
#pragma once

#include <atomic>
#include <string>

#include "platform/win/WinTypes.h"

struct SECURITY_ATTRIBUTES;

// Where a positional read starts: the 64-bit offset in two halves. The other members are
// accepted and ignored.
struct OVERLAPPED {
    ULONG_PTR Internal = 0;
    ULONG_PTR InternalHigh = 0;
    DWORD Offset = 0;
    DWORD OffsetHigh = 0;
    HANDLE hEvent = nullptr;
};

// What tells one file from every other: the device it lives on and its number there. Two handles
// are on the same file exactly when both members are equal, whatever the paths they were opened by.
struct FILE_ID_128 {
    BYTE Identifier[16];
};
struct FILE_ID_INFO {
    ULONGLONG VolumeSerialNumber;
    FILE_ID_128 FileId;
};
enum FILE_INFO_BY_HANDLE_CLASS { FileIdInfo = 18 };

inline constexpr DWORD GENERIC_READ = 0x80000000u;
inline constexpr DWORD GENERIC_WRITE = 0x40000000u;

inline constexpr DWORD FILE_SHARE_READ = 1;
inline constexpr DWORD FILE_SHARE_WRITE = 2;
inline constexpr DWORD FILE_SHARE_DELETE = 4;

inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD OPEN_ALWAYS = 4;
inline constexpr DWORD TRUNCATE_EXISTING = 5;

inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;

inline constexpr DWORD FILE_TYPE_UNKNOWN = 0;
inline constexpr DWORD FILE_TYPE_DISK = 1;
inline constexpr DWORD FILE_TYPE_CHAR = 2;
inline constexpr DWORD FILE_TYPE_PIPE = 3;

inline constexpr DWORD MOVEFILE_REPLACE_EXISTING = 1;
inline constexpr DWORD MOVEFILE_WRITE_THROUGH = 8;

inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
inline constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr DWORD ERROR_WRITE_PROTECT = 19;
inline constexpr DWORD ERROR_WRITE_FAULT = 29;
inline constexpr DWORD ERROR_READ_FAULT = 30;
inline constexpr DWORD ERROR_GEN_FAILURE = 31;
inline constexpr DWORD ERROR_SHARING_VIOLATION = 32;
inline constexpr DWORD ERROR_HANDLE_DISK_FULL = 39;
inline constexpr DWORD ERROR_FILE_EXISTS = 80;
inline constexpr DWORD ERROR_BAD_FILE_TYPE = 222;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_BROKEN_PIPE = 109;
inline constexpr DWORD ERROR_DISK_FULL = 112;
inline constexpr DWORD ERROR_INVALID_NAME = 123;
inline constexpr DWORD ERROR_BAD_PATHNAME = 161;
inline constexpr DWORD ERROR_ALREADY_EXISTS = 183;
inline constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr DWORD ERROR_DIRECTORY = 267;
inline constexpr DWORD ERROR_CANT_WAIT = 554;
inline constexpr DWORD ERROR_BAD_DEVICE = 1200;
inline constexpr DWORD ERROR_CANCELLED = 1223;
inline constexpr DWORD ERROR_CANT_ACCESS_FILE = 1920;
inline constexpr DWORD ERROR_CANT_RESOLVE_FILENAME = 1921;

// Opens or creates the file at `path` with `access` GENERIC_READ and/or GENERIC_WRITE, a share
// mode of FILE_SHARE_* bits and one of the five dispositions. The path is UTF-16 in which the
// units U+DC80 to U+DCFF stand for bytes of the name that are not UTF-8 (platform/win/Unicode.h);
// it becomes those bytes again. Returns a handle that the caller owns and gives back with
// CloseHandle, or INVALID_HANDLE_VALUE with the reason in GetLastError: ERROR_BAD_PATHNAME for an
// empty path, ERROR_INVALID_NAME for one that no bytes give (any other unpaired surrogate),
// ERROR_SHARING_VIOLATION when the share rules refuse, ERROR_DIRECTORY for a folder,
// ERROR_CANT_ACCESS_FILE for a socket, ERROR_BAD_DEVICE for a device without a driver or a
// terminal that is not this process's, ERROR_BAD_FILE_TYPE for a pipe that cannot be opened
// without waiting (for writing, while nobody reads), ERROR_FILE_EXISTS for CREATE_NEW on an
// existing file, ERROR_INVALID_PARAMETER for other access bits, an unknown disposition, or
// TRUNCATE_EXISTING / CREATE_ALWAYS on an existing file without GENERIC_WRITE. On success
// CREATE_ALWAYS and OPEN_ALWAYS set ERROR_ALREADY_EXISTS when the file was there, ERROR_SUCCESS
// otherwise. Any other pipe or device opens without waiting for a peer. `security`,
// `flagsAndAttributes` and `templateFile` are accepted and ignored.
HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD shareMode, SECURITY_ATTRIBUTES* security, DWORD disposition,
                   DWORD flagsAndAttributes, HANDLE templateFile);

// Reads up to `toRead` bytes in one call: at the file's position, or with `overlapped` at its
// offset, leaving the file's position where it was (so a reader that holds the handle goes on
// undisturbed). TRUE with *read 0 at the end of the file. *read (when not null) gets the count
// also on failure (0). FALSE with ERROR_INVALID_HANDLE for a handle that is not open,
// ERROR_ACCESS_DENIED without GENERIC_READ, ERROR_INVALID_PARAMETER for an offset on a file that
// has no positions (a pipe, a terminal), ERROR_CANT_WAIT when the handle is on a regular file
// opened without GENERIC_WRITE that has no bytes for now and would have to wait for them (a
// kernel's message log: such a file is read without waiting, where a pipe's reader waits for its
// writer to write or to close).
BOOL ReadFile(HANDLE file, void* buffer, DWORD toRead, DWORD* read, OVERLAPPED* overlapped);

// Writes all `toWrite` bytes at the file's position; FALSE on the first failure (ERROR_DISK_FULL,
// ERROR_WRITE_FAULT, ...) with the bytes written so far in *written (when not null). Errors as
// for ReadFile, with GENERIC_WRITE in place of GENERIC_READ.
BOOL WriteFile(HANDLE file, const void* buffer, DWORD toWrite, DWORD* written, OVERLAPPED* overlapped);

// Closes the file and gives up its share mode and lock; the handle is invalid afterwards. FALSE
// with ERROR_INVALID_HANDLE for null, INVALID_HANDLE_VALUE or a handle already closed.
BOOL CloseHandle(HANDLE handle);

// What the handle is open on: FILE_TYPE_DISK for a regular file, FILE_TYPE_CHAR for a character
// device (a terminal, /dev/zero), FILE_TYPE_PIPE for a pipe or socket, FILE_TYPE_UNKNOWN for
// anything else and, with ERROR_INVALID_HANDLE, for a handle that is not open.
DWORD GetFileType(HANDLE file);

// For a handle on a regular file: TRUE when a read at its position would answer at once, with
// bytes or with the end, as every read of a file on a disk does; FALSE with ERROR_CANT_WAIT when
// it would first have to wait for data to appear (a kernel's message log with no new message).
// Reads nothing. FALSE with ERROR_INVALID_HANDLE for a handle that is not open, and with
// ERROR_BAD_FILE_TYPE for one on anything else (a pipe's reader waits for its writer, as it must).
BOOL CanReadWithoutWaiting(HANDLE file);

// With FileIdInfo and a FILE_ID_INFO of its size: fills `information` with the identity of the
// file that `file` is open on. FALSE with ERROR_INVALID_HANDLE for a handle that is not open,
// ERROR_INVALID_PARAMETER for another class or size.
BOOL GetFileInformationByHandleEx(HANDLE file, FILE_INFO_BY_HANDLE_CLASS informationClass, void* information,
                                  DWORD size);

// Makes sure that what was written through the handle is on the disk; FALSE with the reason
// (ERROR_DISK_FULL, ERROR_WRITE_FAULT, ...) when it is not, ERROR_INVALID_HANDLE as above.
BOOL FlushFileBuffers(HANDLE file);

// Gives the file at `existing` the name `newName` in one step: a reader of either name sees the
// old file or the new one, never a part. Both must be on one file system. Without
// MOVEFILE_REPLACE_EXISTING an existing `newName` gives ERROR_ALREADY_EXISTS; with it, a file
// there is replaced and its permissions pass to the moved file. MOVEFILE_WRITE_THROUGH returns
// only once the new name is on the disk. Share modes are not checked: a handle open on either
// file goes on reading the file it opened. ERROR_DIRECTORY when `newName` is a folder.
BOOL MoveFileExW(LPCWSTR existing, LPCWSTR newName, DWORD flags);

// Removes the file's name; handles open on it keep reading it. FALSE with the reason, or
// ERROR_DIRECTORY for a folder.
BOOL DeleteFileW(LPCWSTR path);

// Lets tests fail writes as a full disk would: from now on every WriteFile and FlushFileBuffers
// fails with `error` (ERROR_SUCCESS: writes work again) and writes nothing.
void SetWriteFailureForTesting(DWORD error);

// The calling thread's last error, set by the calls above.
DWORD GetLastError();
void SetLastError(DWORD code);

// A sentence for an error code that a desktop user understands, for message boxes; a general
// sentence naming the number for codes it does not know.
std::u16string FormatErrorMessage(DWORD code);

// Atomic increment and decrement; each returns the new value.
ULONG InterlockedIncrement(std::atomic<ULONG>* value);
ULONG InterlockedDecrement(std::atomic<ULONG>* value);
