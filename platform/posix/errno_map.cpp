/*
 * Turns the errno a failed system call leaves behind into the Win32 last error that callers of the
 * file-system interface read, through one switch that both functions share.
 */
#include "platform/posix/errno_map.h"

#include <cerrno>

#include "platform/api/file_system.h"
#include "platform/api/win_errors.h"

namespace chronak {

DWORD Win32ErrorFromErrno(int error)
{
    switch (error) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EBADF:
    case ESTALE: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EROFS: return ERROR_WRITE_PROTECT;
    case ENOMEDIUM:
    case ENXIO:
    case ENODEV: return ERROR_NOT_READY;
    case EIO: return ERROR_CRC;
    // A read lease refused because a writer has the file open fails with EAGAIN.
    case EAGAIN:
    case ETXTBSY:
    case EBUSY: return ERROR_SHARING_VIOLATION;  // in use elsewhere, not forbidden
    case ENOLCK: return ERROR_LOCK_VIOLATION;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
    // The added bit keeps a bare errno from passing for an unrelated Win32 code: EPIPE is 32 on
    // Linux, the number of ERROR_SHARING_VIOLATION.
    default: return APPLICATION_ERROR_BIT | static_cast<DWORD>(error);
    }
}

DWORD SetLastErrorFromErrno()
{
    // errno must still be that of the failed call, so call this before anything that may overwrite
    // it.
    const DWORD code = Win32ErrorFromErrno(errno);
    SetLastError(code);
    return code;
}

}  // namespace chronak
