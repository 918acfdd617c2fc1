#include "platform/files/Files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/files/ErrnoMapping.h"
#include "platform/files/FileDescriptor.h"
#include "platform/files/ReadProgress.h"
#include "platform/win/Unicode.h"

static_assert(sizeof(off_t) == 8, "files past 4 GiB need 64-bit offsets");

namespace {

enum class LockKind { None, Read, Write };

// What a HANDLE points at. The share check reads the records of every open handle.
struct FileRecord {
    FileDescriptor fd;
    DWORD access = 0;
    DWORD share = 0;
    dev_t device = 0;
    ino_t inode = 0;
    LockKind lock = LockKind::None;
    // False for a writer whose write lock another handle of this process already holds.
    bool lockHeld = false;
};

struct OpenFileTable {
    std::mutex mutex;
    std::vector<FileRecord*> records;
};

// Never destroyed: handles may still be open, and closed, while the process exits.
OpenFileTable& OpenFiles()
{
    static OpenFileTable* table = new OpenFileTable;
    return *table;
}

constexpr DWORD kKnownAccess = GENERIC_READ | GENERIC_WRITE;

std::atomic<DWORD> g_writeFailureForTesting{ERROR_SUCCESS};

FileRecord* FindRecord(OpenFileTable& table, HANDLE handle)
{
    for (FileRecord* record : table.records)
        if (record == handle) return record;
    return nullptr;
}

bool Denies(DWORD access, DWORD share)
{
    return ((access & GENERIC_READ) && !(share & FILE_SHARE_READ)) ||
           ((access & GENERIC_WRITE) && !(share & FILE_SHARE_WRITE));
}

// The path as the system's text, the name's own bytes; or false with ERROR_BAD_PATHNAME,
// ERROR_INVALID_NAME or ERROR_NOT_ENOUGH_MEMORY set.
bool SystemPath(LPCWSTR path, std::string& systemPath)
{
    if (!path || !*path) {
        SetLastError(ERROR_BAD_PATHNAME);
        return false;
    }
    try {
        // An unpaired surrogate that stands for no byte must not be turned into another name
        // that might exist.
        if (!Utf16ToNameBytes(path, systemPath)) {
            SetLastError(ERROR_INVALID_NAME);
            return false;
        }
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    return true;
}

// open(2) answers ENXIO (or ENODEV) for a socket, for a pipe opened for writing that nobody reads,
// and for a device without a driver or a terminal that is not this process's; what the path
// names tells them apart.
DWORD NoSuchDeviceError(const std::string& path)
{
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return ERROR_FILE_NOT_FOUND;
    if (S_ISSOCK(status.st_mode)) return ERROR_CANT_ACCESS_FILE;
    if (S_ISFIFO(status.st_mode)) return ERROR_BAD_FILE_TYPE;
    if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) return ERROR_BAD_DEVICE;
    return ERROR_FILE_NOT_FOUND;
}

bool ParentFolderExists(const std::string& path)
{
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (parent.empty()) parent = ".";
    struct stat status {};
    return stat(parent.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

FileDescriptor OpenRetrying(const char* path, int flags)
{
    int fd;
    do {
        fd = open(path, flags, 0666);
    } while (fd < 0 && errno == EINTR);
    return FileDescriptor(fd);
}

HANDLE Refuse(DWORD code)
{
    SetLastError(code);
    return INVALID_HANDLE_VALUE;
}

// Undoes the creation of a file by an open that was then refused: the file is removed again, but
// only while the path still names it and nobody has written to it. The descriptor is its owner's
// to close.
void RemoveCreatedFile(const FileDescriptor& fd, const std::string& path, const struct stat& opened)
{
    struct stat now {};
    struct stat current {};
    if (lstat(path.c_str(), &now) == 0 && now.st_dev == opened.st_dev && now.st_ino == opened.st_ino &&
        fstat(fd.Get(), &current) == 0 && current.st_size == 0)
        unlink(path.c_str());
}

// A lock of another open file description is in the way; any other failure to lock means that
// the file system has no locks, and the open goes on without one.
bool LockIsInTheWay(int error) { return error == EAGAIN || error == EACCES; }

bool TakeWriteLock(int fd, bool& refused)
{
    struct flock region {};
    region.l_type = F_WRLCK;
    region.l_whence = SEEK_SET;
    region.l_start = 0;
    region.l_len = 0;
    refused = false;
    if (fcntl(fd, F_OFD_SETLK, &region) == 0) return true;
    // A process that does not share.
    refused = LockIsInTheWay(errno);
    return false;
}

// How many ranges a reader tries to lock at most; each write lock of another process in the way
// costs about two, so a file that many programs lock byte by byte still opens at once.
constexpr int kMostLockedRanges = 4096;

// Read locks on every byte that no other open file description holds write-locked: where such a
// lock is in the way, the ranges before and after it are locked instead. Each lock in the way is
// met once, so the cost grows with their number. True when any lock is held. Reading needs no
// lock, so a lock in the way is never a refusal.
bool TakeReadLocksAroundOthers(int fd)
{
    struct Range {
        off_t start;
        off_t length;  // 0: on past every offset
    };
    bool held = false;
    try {
        std::vector<Range> pending{{0, 0}};
        for (int tried = 0; !pending.empty() && tried < kMostLockedRanges; ++tried) {
            const Range range = pending.back();
            pending.pop_back();
            struct flock region {};
            region.l_type = F_RDLCK;
            region.l_whence = SEEK_SET;
            region.l_start = range.start;
            region.l_len = range.length;
            if (fcntl(fd, F_OFD_SETLK, &region) == 0) {
                held = true;
                continue;
            }
            if (!LockIsInTheWay(errno)) return held;
            struct flock blocker = region;
            if (fcntl(fd, F_OFD_GETLK, &blocker) != 0) return held;
            // The lock in the way has gone again: the same range once more.
            if (blocker.l_type == F_UNLCK) {
                pending.push_back(range);
                continue;
            }
            if (blocker.l_start > range.start) pending.push_back({range.start, blocker.l_start - range.start});
            // A length of 0 reaches past every offset: nothing comes after it.
            if (blocker.l_len == 0) continue;
            const off_t after = blocker.l_start + blocker.l_len;
            if (range.length == 0) pending.push_back({after, 0});
            else if (after < range.start + range.length) pending.push_back({after, range.start + range.length - after});
        }
    } catch (const std::bad_alloc&) {
        // The reader keeps the locks it has.
    }
    return held;
}

int OpenFlags(DWORD access)
{
    // Every open starts non-blocking, so that a pipe without a peer or a device that waits does
    // not hold the open up; FinishBlockingMode decides what stays non-blocking.
    int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if ((access & GENERIC_READ) && (access & GENERIC_WRITE)) flags |= O_RDWR;
    else if (access & GENERIC_WRITE) flags |= O_WRONLY;
    else flags |= O_RDONLY;
    return flags;
}

// Opens the path as the disposition says, with errno set when nothing opened. Nothing is opened
// with O_TRUNC or created over an existing file: the file is truncated only once the share rules
// allow the open. `created` tells whether this open made the file.
FileDescriptor OpenForDisposition(const std::string& path, int flags, DWORD disposition, bool& created)
{
    created = false;
    if (disposition == CREATE_NEW) {
        FileDescriptor fd = OpenRetrying(path.c_str(), flags | O_CREAT | O_EXCL);
        created = static_cast<bool>(fd);
        return fd;
    }
    if (disposition != CREATE_ALWAYS && disposition != OPEN_ALWAYS) return OpenRetrying(path.c_str(), flags);
    // Open what is there, or create it; another process may create or remove the file in
    // between, so each way is tried again a few times.
    FileDescriptor fd;
    for (int attempt = 0; attempt < 8; ++attempt) {
        fd = OpenRetrying(path.c_str(), flags);
        if (fd || errno != ENOENT) break;
        fd = OpenRetrying(path.c_str(), flags | O_CREAT | O_EXCL);
        if (fd) {
            created = true;
            break;
        }
        if (errno != EEXIST) break;
    }
    return fd;
}

// The reason for an open(2) that failed with `error`.
DWORD OpenFailure(const std::string& path, int error)
{
    if ((error == ENOENT || error == ENOTDIR) && !ParentFolderExists(path)) return ERROR_PATH_NOT_FOUND;
    if (error == ENXIO || error == ENODEV) return NoSuchDeviceError(path);
    return ErrnoToError(error, ERROR_GEN_FAILURE);
}

// The share check against every handle of this process on the same file: false when one of them
// refuses the new open, or the new open refuses one of them. `coveredByOwnLock` tells whether a
// writer of this process already holds the write lock on the file.
bool SharesWithOpenHandles(const OpenFileTable& table, DWORD access, DWORD shareMode, const struct stat& status,
                           bool& coveredByOwnLock)
{
    coveredByOwnLock = false;
    for (const FileRecord* held : table.records) {
        if (held->device != status.st_dev || held->inode != status.st_ino) continue;
        if (Denies(access, held->share) || Denies(held->access, shareMode)) return false;
        if (held->lock == LockKind::Write && held->lockHeld) coveredByOwnLock = true;
    }
    return true;
}

// Takes the lock that carries the record's share mode to other processes: false when another
// process's lock refuses the open.
bool TakeShareLock(FileRecord& record, int fd, bool coveredByOwnLock)
{
    if (record.access & GENERIC_WRITE) record.lock = LockKind::Write;
    else if (!(record.share & FILE_SHARE_WRITE)) record.lock = LockKind::Read;
    // Two writers of this process that share with each other cannot both hold a write lock
    // (locks of separate open file descriptions conflict); the first one's lock covers both.
    if (record.lock == LockKind::Write && !coveredByOwnLock) {
        bool refused = false;
        record.lockHeld = TakeWriteLock(fd, refused);
        return !refused;
    }
    if (record.lock == LockKind::Read) record.lockHeld = TakeReadLocksAroundOthers(fd);
    return true;
}

// 0, or the errno of the failed truncation.
int TruncateToEmpty(int fd)
{
    int result;
    do {
        result = ftruncate(fd, 0);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

// A regular file opened only to read stays non-blocking: a file on a disk never waits anyway, and
// one that only looks like a file (/proc/kmsg) then fails a read that would wait for data, perhaps
// for ever, instead of waiting. Everything else blocks as usual from here on: a pipe's reader
// waits for its writer to write or to close.
void FinishBlockingMode(int fd, DWORD access, const struct stat& status)
{
    if (S_ISREG(status.st_mode) && !(access & GENERIC_WRITE)) return;
    const int statusFlags = fcntl(fd, F_GETFL);
    if (statusFlags >= 0) fcntl(fd, F_SETFL, statusFlags & ~O_NONBLOCK);
}

}  // namespace

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD shareMode, SECURITY_ATTRIBUTES* security, DWORD disposition,
                   DWORD flagsAndAttributes, HANDLE templateFile)
{
    if (!path || (access & ~kKnownAccess) || disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING ||
        (disposition == TRUNCATE_EXISTING && !(access & GENERIC_WRITE)))
        return Refuse(ERROR_INVALID_PARAMETER);
    std::string systemPath;
    if (!SystemPath(path, systemPath)) return INVALID_HANDLE_VALUE;

    try {
        auto record = std::make_unique<FileRecord>();
        OpenFileTable& table = OpenFiles();
        // The whole open runs under the table's lock, so that no other thread of this process
        // opens the same file between the share check and the registration.
        std::lock_guard guard(table.mutex);
        table.records.reserve(table.records.size() + 1);

        bool created = false;
        FileDescriptor fd = OpenForDisposition(systemPath, OpenFlags(access), disposition, created);
        if (!fd) return Refuse(OpenFailure(systemPath, errno));

        struct stat status {};
        if (fstat(fd.Get(), &status) != 0) return Refuse(ErrnoToError(errno, ERROR_GEN_FAILURE));
        if (S_ISDIR(status.st_mode)) return Refuse(ERROR_DIRECTORY);
        // From here on a refusal removes again a file that this open created.
        const auto refuseAfterOpen = [&](DWORD code) {
            if (created) RemoveCreatedFile(fd, systemPath, status);
            return Refuse(code);
        };
        const bool truncate = !created && (disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING);
        if (truncate && !(access & GENERIC_WRITE)) return refuseAfterOpen(ERROR_INVALID_PARAMETER);

        bool coveredByOwnLock = false;
        if (!SharesWithOpenHandles(table, access, shareMode, status, coveredByOwnLock))
            return refuseAfterOpen(ERROR_SHARING_VIOLATION);
        record->access = access;
        record->share = shareMode;
        record->device = status.st_dev;
        record->inode = status.st_ino;
        if (!TakeShareLock(*record, fd.Get(), coveredByOwnLock)) return refuseAfterOpen(ERROR_SHARING_VIOLATION);

        if (truncate && S_ISREG(status.st_mode)) {
            if (const int error = TruncateToEmpty(fd.Get()); error != 0)
                return Refuse(ErrnoToError(error, ERROR_WRITE_FAULT));
        }
        FinishBlockingMode(fd.Get(), access, status);

        record->fd = std::move(fd);
        table.records.push_back(record.get());
        SetLastError((disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) && !created ? ERROR_ALREADY_EXISTS
                                                                                              : ERROR_SUCCESS);
        return record.release();
    } catch (const std::bad_alloc&) {
        return Refuse(ERROR_NOT_ENOUGH_MEMORY);
    }
}

namespace {

// The descriptor behind a handle that was opened with `access`; FALSE, with the last error set,
// for a handle that is not open or lacks that access.
BOOL DescriptorFor(HANDLE file, DWORD access, int& fd)
{
    OpenFileTable& table = OpenFiles();
    std::lock_guard guard(table.mutex);
    const FileRecord* record = FindRecord(table, file);
    if (!record) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!(record->access & access)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    fd = record->fd.Get();
    return TRUE;
}

}  // namespace

BOOL ReadFile(HANDLE file, void* buffer, DWORD toRead, DWORD* read, OVERLAPPED* overlapped)
{
    if (read) *read = 0;
    int fd = -1;
    if (!DescriptorFor(file, GENERIC_READ, fd)) return FALSE;
    if (!buffer && toRead > 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!overlapped && AreReadsCancelled()) {
        SetLastError(ERROR_CANCELLED);
        return FALSE;
    }
    const off_t offset =
        overlapped ? static_cast<off_t>((static_cast<ULONGLONG>(overlapped->OffsetHigh) << 32) | overlapped->Offset)
                   : 0;
    ssize_t count;
    do {
        count = overlapped ? ::pread(fd, buffer, toRead, offset) : ::read(fd, buffer, toRead);
    } while (count < 0 && errno == EINTR);
    if (count < 0) {
        // Only a regular file opened to read is non-blocking, and only one that is not on a disk
        // ever says that it would wait.
        const int error = errno;
        SetLastError(overlapped && error == ESPIPE ? ERROR_INVALID_PARAMETER
                     : error == EAGAIN             ? ERROR_CANT_WAIT
                                                   : ErrnoToError(error, ERROR_READ_FAULT));
        return FALSE;
    }
    if (read) *read = static_cast<DWORD>(count);
    // A backend may show how far a long load has got: the position after the read and the size.
    // A read at an offset is not a load's and is not reported.
    if (count > 0 && !overlapped && IsReadProgressWanted()) {
        struct stat status {};
        const off_t position = ::lseek(fd, 0, SEEK_CUR);
        if (position >= 0 && fstat(fd, &status) == 0 && S_ISREG(status.st_mode))
            ReportReadProgress(static_cast<ULONGLONG>(position), static_cast<ULONGLONG>(status.st_size));
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL WriteFile(HANDLE file, const void* buffer, DWORD toWrite, DWORD* written, OVERLAPPED* overlapped)
{
    if (written) *written = 0;
    int fd = -1;
    if (!DescriptorFor(file, GENERIC_WRITE, fd)) return FALSE;
    if (overlapped || (!buffer && toWrite > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (const DWORD failure = g_writeFailureForTesting.load(); failure != ERROR_SUCCESS && toWrite > 0) {
        SetLastError(failure);
        return FALSE;
    }
    const auto* bytes = static_cast<const char*>(buffer);
    DWORD done = 0;
    while (done < toWrite) {
        const ssize_t count = ::write(fd, bytes + done, toWrite - done);
        if (count < 0) {
            if (errno == EINTR) continue;
            SetLastError(ErrnoToError(errno, ERROR_WRITE_FAULT));
            if (written) *written = done;
            return FALSE;
        }
        if (count == 0) {
            SetLastError(ERROR_WRITE_FAULT);
            if (written) *written = done;
            return FALSE;
        }
        done += static_cast<DWORD>(count);
    }
    if (written) *written = done;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL CloseHandle(HANDLE handle)
{
    OpenFileTable& table = OpenFiles();
    std::lock_guard guard(table.mutex);
    FileRecord* record = FindRecord(table, handle);
    if (!record) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::erase(table.records, record);
    const std::unique_ptr<FileRecord> owned(record);
    // Closing the descriptor releases its lock.
    const bool closed = record->fd.Close();
    const int error = errno;
    if (record->lock == LockKind::Write && record->lockHeld) {
        // Hand the write lock on to a writer of this process that it covered.
        for (FileRecord* other : table.records) {
            if (other->device != record->device || other->inode != record->inode) continue;
            if (other->lock != LockKind::Write || other->lockHeld) continue;
            bool refused = false;
            other->lockHeld = TakeWriteLock(other->fd.Get(), refused);
            if (other->lockHeld) break;
        }
    }
    if (!closed) {
        SetLastError(ErrnoToError(error, ERROR_WRITE_FAULT));
        return FALSE;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

namespace {

// The descriptor behind a handle, or -1 with ERROR_INVALID_HANDLE set.
int DescriptorOf(HANDLE file)
{
    OpenFileTable& table = OpenFiles();
    std::lock_guard guard(table.mutex);
    const FileRecord* record = FindRecord(table, file);
    if (!record) {
        SetLastError(ERROR_INVALID_HANDLE);
        return -1;
    }
    return record->fd.Get();
}

}  // namespace

DWORD GetFileType(HANDLE file)
{
    const int fd = DescriptorOf(file);
    if (fd < 0) return FILE_TYPE_UNKNOWN;
    struct stat status {};
    if (fstat(fd, &status) != 0) {
        SetLastError(ErrnoToError(errno, ERROR_GEN_FAILURE));
        return FILE_TYPE_UNKNOWN;
    }
    SetLastError(ERROR_SUCCESS);
    if (S_ISREG(status.st_mode)) return FILE_TYPE_DISK;
    if (S_ISCHR(status.st_mode)) return FILE_TYPE_CHAR;
    if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) return FILE_TYPE_PIPE;
    return FILE_TYPE_UNKNOWN;
}

BOOL CanReadWithoutWaiting(HANDLE file)
{
    const int fd = DescriptorOf(file);
    if (fd < 0) return FALSE;
    struct stat status {};
    if (fstat(fd, &status) != 0) {
        SetLastError(ErrnoToError(errno, ERROR_GEN_FAILURE));
        return FALSE;
    }
    if (!S_ISREG(status.st_mode)) {
        SetLastError(ERROR_BAD_FILE_TYPE);
        return FALSE;
    }
    // A file on a disk is always ready; a file that the kernel makes up as it is read (a message
    // log, a trace) says whether it has data.
    struct pollfd ready {};
    ready.fd = fd;
    ready.events = POLLIN;
    int count;
    do {
        count = poll(&ready, 1, 0);
    } while (count < 0 && errno == EINTR);
    if (count < 0) {
        SetLastError(ErrnoToError(errno, ERROR_GEN_FAILURE));
        return FALSE;
    }
    if (count == 0) {
        SetLastError(ERROR_CANT_WAIT);
        return FALSE;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL GetFileInformationByHandleEx(HANDLE file, FILE_INFO_BY_HANDLE_CLASS informationClass, void* information,
                                  DWORD size)
{
    const int fd = DescriptorOf(file);
    if (fd < 0) return FALSE;
    if (informationClass != FileIdInfo || !information || size != sizeof(FILE_ID_INFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    struct stat status {};
    if (fstat(fd, &status) != 0) {
        SetLastError(ErrnoToError(errno, ERROR_GEN_FAILURE));
        return FALSE;
    }
    FILE_ID_INFO identity{};
    identity.VolumeSerialNumber = static_cast<ULONGLONG>(status.st_dev);
    static_assert(sizeof(status.st_ino) <= sizeof(identity.FileId.Identifier));
    std::memcpy(identity.FileId.Identifier, &status.st_ino, sizeof(status.st_ino));
    std::memcpy(information, &identity, sizeof(identity));
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE file)
{
    const int fd = DescriptorOf(file);
    if (fd < 0) return FALSE;
    if (const DWORD failure = g_writeFailureForTesting.load(); failure != ERROR_SUCCESS) {
        SetLastError(failure);
        return FALSE;
    }
    int result;
    do {
        result = fsync(fd);
    } while (result != 0 && errno == EINTR);
    // Pipes and devices cannot be synchronised and need not be.
    if (result != 0 && errno != EINVAL && errno != EROFS) {
        SetLastError(ErrnoToError(errno, ERROR_WRITE_FAULT));
        return FALSE;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL MoveFileExW(LPCWSTR existing, LPCWSTR newName, DWORD flags)
{
    std::string from;
    std::string to;
    if (!SystemPath(existing, from) || !SystemPath(newName, to)) return FALSE;
    struct stat target {};
    const bool targetExists = stat(to.c_str(), &target) == 0;
    if (targetExists && S_ISDIR(target.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return FALSE;
    }
    if (targetExists && !(flags & MOVEFILE_REPLACE_EXISTING)) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (targetExists) chmod(from.c_str(), target.st_mode & 07777);
    const int result = (flags & MOVEFILE_REPLACE_EXISTING)
                           ? rename(from.c_str(), to.c_str())
                           : renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    if (result != 0) {
        const int error = errno;
        SetLastError(error == EEXIST  ? ERROR_ALREADY_EXISTS
                     : error == EXDEV ? ERROR_INVALID_PARAMETER
                                      : ErrnoToError(error, ERROR_WRITE_FAULT));
        return FALSE;
    }
    if (flags & MOVEFILE_WRITE_THROUGH) {
        std::filesystem::path folder = std::filesystem::path(to).parent_path();
        if (folder.empty()) folder = ".";
        const FileDescriptor fd = OpenRetrying(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd && fsync(fd.Get()) != 0 && errno != EINVAL) {
            SetLastError(ErrnoToError(errno, ERROR_WRITE_FAULT));
            return FALSE;
        }
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL DeleteFileW(LPCWSTR path)
{
    std::string systemPath;
    if (!SystemPath(path, systemPath)) return FALSE;
    struct stat status {};
    if (lstat(systemPath.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return FALSE;
    }
    if (unlink(systemPath.c_str()) != 0) {
        const int error = errno;
        if ((error == ENOENT || error == ENOTDIR) && !ParentFolderExists(systemPath))
            SetLastError(ERROR_PATH_NOT_FOUND);
        else SetLastError(ErrnoToError(error, ERROR_GEN_FAILURE));
        return FALSE;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

void SetWriteFailureForTesting(DWORD error) { g_writeFailureForTesting.store(error); }

ULONG InterlockedIncrement(std::atomic<ULONG>* value) { return value->fetch_add(1) + 1; }

ULONG InterlockedDecrement(std::atomic<ULONG>* value) { return value->fetch_sub(1) - 1; }
