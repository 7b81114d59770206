// Reading what a stamp replaces, exactly, and putting it back.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>

#include "platform/posix/dos_attrib.h"
#include "platform/posix/errno_map.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_handle.h"
#include "platform/api/win_errors.h"

namespace chronak {

namespace {

bool Unsupported(int error)
{
    return error == ENOTSUP || error == EOPNOTSUPP;
}

// Only files and folders carry the attribute; a stamp writes it on nothing else.
bool CarriesCreationRecord(mode_t mode)
{
    return S_ISREG(mode) || S_ISDIR(mode);
}

// The value of user.DOSATTRIB of the entry a path names; false with errno on a failure other
// than "no value" (which leaves value empty).
bool ReadRecord(const char* path, std::optional<std::string>& value)
{
    value.reset();
    // A value may grow between asking for its size and reading it: ask again then.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const ssize_t size = lgetxattr(path, posix::kDosAttribName, nullptr, 0);
        if (size < 0) {
            return errno == ENODATA || Unsupported(errno);
        }
        std::string bytes(static_cast<std::size_t>(size), '\0');
        const ssize_t length = lgetxattr(path, posix::kDosAttribName, bytes.data(), bytes.size());
        if (length >= 0) {
            bytes.resize(static_cast<std::size_t>(length));
            value = std::move(bytes);
            return true;
        }
        if (errno == ENODATA || Unsupported(errno)) {
            return true;
        }
        if (errno != ERANGE) {
            return false;
        }
    }
    errno = ERANGE;
    return false;
}

PreciseTime FromTimespec(const timespec& time)
{
    return {static_cast<std::int64_t>(time.tv_sec), static_cast<std::int32_t>(time.tv_nsec)};
}

timespec ToTimespec(const PreciseTime& time)
{
    return {static_cast<time_t>(time.seconds), static_cast<long>(time.nanos)};
}

}  // namespace

BOOL PosixFileSystem::ReadSavedTimes(HANDLE folder, const std::string& path, const EntryMemo& memo,
                                     SavedTimes& saved)
{
    posix::EntryRef at;
    if (posix::RejectName(path) || !posix::Locate(folder, path, at)) {
        return FALSE;
    }
    saved.creation.reset();  // Linux keeps it inside the creation record
    const posix::EntryFacts* known = posix::FactsFor(memo, folder, path);
    mode_t mode = 0;
    if (known != nullptr && known->timesKnown) {
        mode = known->mode;
        saved.lastAccess = FromTimespec(known->lastAccess);
        saved.lastWrite = FromTimespec(known->lastWrite);
    } else {
        struct stat status {};
        if (fstatat(at.folderFd, at.name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            SetLastErrorFromErrno();
            return FALSE;
        }
        mode = status.st_mode;
        saved.lastAccess = FromTimespec(status.st_atim);
        saved.lastWrite = FromTimespec(status.st_mtim);
    }
    if (!CarriesCreationRecord(mode)) {
        saved.creationRecord.reset();
        return TRUE;
    }
    if (known != nullptr && known->dosAttrib.known) {
        saved.creationRecord = known->dosAttrib.value;
        return TRUE;
    }
    // As FindEntry reaches it: the entry in the listed folder, through the listing's descriptor.
    if (!ReadRecord(posix::PathThroughFolder(at).c_str(), saved.creationRecord)) {
        SetLastErrorFromErrno();
        return FALSE;
    }
    return TRUE;
}

BOOL PosixFileSystem::RestoreSavedTimes(const std::string& path, const SavedTimes& saved)
{
    if (posix::RejectName(path)) {
        return FALSE;
    }
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) {
        SetLastErrorFromErrno();
        return FALSE;
    }
    // The attribute first: writing it leaves the two times as they are.
    if (CarriesCreationRecord(status.st_mode)) {
        std::optional<std::string> current;
        if (!ReadRecord(path.c_str(), current)) {
            SetLastErrorFromErrno();
            return FALSE;
        }
        if (current != saved.creationRecord) {
            const int result = saved.creationRecord
                                   ? lsetxattr(path.c_str(), posix::kDosAttribName, saved.creationRecord->data(),
                                               saved.creationRecord->size(), 0)
                                   : lremovexattr(path.c_str(), posix::kDosAttribName);
            if (result != 0 && !(errno == ENODATA && !saved.creationRecord)) {
                SetLastErrorFromErrno();
                return FALSE;
            }
        }
    }
    const timespec times[2] = {ToTimespec(saved.lastAccess), ToTimespec(saved.lastWrite)};
    if (utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
        SetLastErrorFromErrno();
        return FALSE;
    }
    return TRUE;
}

}  // namespace chronak
