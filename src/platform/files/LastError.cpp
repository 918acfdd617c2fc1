/*
 * Keeps one Win32-style error code per thread and turns failures into the two forms callers need,
 * a code and a sentence for the user. ErrnoToError only returns its answer: a caller has to hand
 * it to SetLastError before GetLastError can report it. FormatErrorMessage likewise works on the
 * code it is given and never looks at the stored one.
 */
#include <cerrno>
#include <string>

#include "platform/files/ErrnoMapping.h"
#include "platform/files/Files.h"
#include "platform/win/Unicode.h"

namespace {

// Per thread, so that a failure on one thread cannot replace the code another is about to read.
thread_local DWORD t_lastError = ERROR_SUCCESS;

}  // namespace

DWORD GetLastError() { return t_lastError; }

// The code stays until the same thread sets another; reading it does not clear it.
void SetLastError(DWORD code) { t_lastError = code; }

// `ioFault` is the answer for an errno with no case here, since only the caller knows what it was
// doing: EIO gives ERROR_READ_FAULT if a reader passed that, ERROR_WRITE_FAULT if a writer did.
DWORD ErrnoToError(int error, DWORD ioFault)
{
    switch (error) {
    case 0: return ERROR_SUCCESS;
    case ENOENT:
    case ENXIO:
    case ENODEV: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return ERROR_DISK_FULL;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EEXIST: return ERROR_FILE_EXISTS;
    case EISDIR: return ERROR_DIRECTORY;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
    // On Linux EWOULDBLOCK has the value of EAGAIN, so it is covered here, and a label of its own
    // would not compile.
    case EAGAIN:
    case EBUSY:
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EPIPE: return ERROR_BROKEN_PIPE;
    default: return ioFault;
    }
}

std::u16string FormatErrorMessage(DWORD code)
{
    switch (code) {
    case ERROR_SUCCESS: return u"The operation completed successfully.";
    case ERROR_FILE_NOT_FOUND: return u"The file does not exist.";
    case ERROR_PATH_NOT_FOUND: return u"The folder that should hold the file does not exist.";
    case ERROR_TOO_MANY_OPEN_FILES: return u"Too many files are open. Close some programs or documents and try again.";
    case ERROR_ACCESS_DENIED: return u"You do not have permission to use this file.";
    case ERROR_INVALID_HANDLE: return u"The file is not open.";
    case ERROR_NOT_ENOUGH_MEMORY: return u"There is not enough memory to complete the operation.";
    case ERROR_WRITE_PROTECT: return u"The file is on a read-only file system.";
    case ERROR_WRITE_FAULT: return u"The file could not be written to the disk.";
    case ERROR_READ_FAULT: return u"The file could not be read from the disk.";
    case ERROR_SHARING_VIOLATION: return u"The file is in use by another program.";
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL: return u"The disk is full.";
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return u"The file already exists.";
    case ERROR_INVALID_PARAMETER: return u"The program asked for the file in a way that is not supported.";
    case ERROR_BAD_FILE_TYPE: return u"This is a device or a pipe, not a file.";
    case ERROR_BROKEN_PIPE: return u"The program at the other end of the pipe has closed it.";
    case ERROR_INVALID_NAME: return u"The file name is not valid.";
    case ERROR_BAD_PATHNAME: return u"The file name is empty.";
    case ERROR_CANT_WAIT: return u"Reading the file would wait for data that may never come.";
    case ERROR_BAD_DEVICE: return u"This is a device, not a file.";
    case ERROR_CANT_ACCESS_FILE: return u"This is a socket, not a regular file.";
    case ERROR_FILENAME_EXCED_RANGE: return u"The file name is too long.";
    case ERROR_DIRECTORY: return u"This is a folder, not a file.";
    case ERROR_CANT_RESOLVE_FILENAME: return u"The file name leads through too many symbolic links.";
    // The number is printed in decimal, so that a code without a sentence can still be looked up:
    // 9999 gives "The operation failed (error 9999)."
    default: return Utf8ToUtf16("The operation failed (error " + std::to_string(code) + ").");
    }
}
