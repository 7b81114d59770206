// Reading what a stamp replaces, exactly, and of which file; reaching, reading and writing that very
// file for the undo, whose decision is the portable one.
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "platform/posix/dos_attrib.h"
#include "platform/posix/errno_map.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_handle.h"
#include "platform/posix/posix_medium.h"
#include "platform/api/file_time.h"
#include "platform/api/recorded_entry.h"
#include "platform/api/time_grain.h"
#include "platform/api/win_errors.h"

namespace chronak {

namespace {

bool Unsupported(int error)
{
    return error == ENOTSUP || error == EOPNOTSUPP;
}

// A stamp writes the attribute on regular files only. A folder is never stamped: the walk asks
// only which one it is (the program's own state folder?), once per folder, and its attribute is
// left unread.
bool CarriesCreationRecord(mode_t mode)
{
    return S_ISREG(mode);
}

// The value of user.DOSATTRIB of an entry, read by get(buffer, size) as lgetxattr or fgetxattr
// read it; false with errno on a failure other than "no value" (which leaves value empty).
template <typename Get>
bool ReadRecordWith(Get get, std::optional<std::string>& value)
{
    value.reset();
    // Every value Samba writes fits here: one call reads it, and only a longer one is asked its size.
    char room[512];
    if (const ssize_t length = get(room, sizeof room); length >= 0) {
        value.emplace(room, static_cast<std::size_t>(length));
        return true;
    }
    if (errno == ENODATA || Unsupported(errno)) {
        return true;
    }
    if (errno != ERANGE) {
        return false;
    }
    // A value may grow between asking for its size and reading it: ask again then.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const ssize_t size = get(nullptr, 0);
        if (size < 0) {
            return errno == ENODATA || Unsupported(errno);
        }
        std::string bytes(static_cast<std::size_t>(size), '\0');
        const ssize_t length = get(bytes.data(), bytes.size());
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

bool ReadRecord(const char* path, std::optional<std::string>& value)
{
    return ReadRecordWith(
        [path](void* buffer, std::size_t size) { return lgetxattr(path, posix::kDosAttribName, buffer, size); },
        value);
}

bool ReadRecord(int fd, std::optional<std::string>& value)
{
    return ReadRecordWith(
        [fd](void* buffer, std::size_t size) { return fgetxattr(fd, posix::kDosAttribName, buffer, size); }, value);
}

PreciseTime FromTimespec(const timespec& time)
{
    return {static_cast<std::int64_t>(time.tv_sec), static_cast<std::int32_t>(time.tv_nsec)};
}

timespec ToTimespec(const PreciseTime& time)
{
    return {static_cast<time_t>(time.seconds), static_cast<long>(time.nanos)};
}

constexpr unsigned kIdentityMask = STATX_BASIC_STATS | STATX_BTIME;

FileIdentity IdentityOf(const struct statx& status)
{
    return {makedev(status.stx_dev_major, status.stx_dev_minor), status.stx_ino, posix::BirthOf(status, STATX_BTIME)};
}

timespec FromStatxTime(const statx_timestamp& time)
{
    return {static_cast<time_t>(time.tv_sec), static_cast<long>(time.tv_nsec)};
}

// The entry's status and identity, its birth time included, in one look (statx with the flags
// given); false with errno set.
bool LookAt(int folder, const char* name, int flags, struct stat& status, FileIdentity& identity)
{
    struct statx found {};
    if (statx(folder, name, flags | AT_NO_AUTOMOUNT, kIdentityMask, &found) != 0) {
        return false;
    }
    status = {};
    status.st_dev = makedev(found.stx_dev_major, found.stx_dev_minor);
    status.st_ino = found.stx_ino;
    status.st_mode = found.stx_mode;
    status.st_nlink = found.stx_nlink;
    status.st_uid = found.stx_uid;
    status.st_gid = found.stx_gid;
    status.st_size = static_cast<off_t>(found.stx_size);
    status.st_atim = FromStatxTime(found.stx_atime);
    status.st_mtim = FromStatxTime(found.stx_mtime);
    status.st_ctim = FromStatxTime(found.stx_ctime);
    identity = IdentityOf(found);
    return true;
}

}  // namespace

BOOL PosixFileSystem::ReadSavedTimes(HANDLE folder, const std::string& path, const EntryMemo& memo,
                                     FileRecord& record)
{
    posix::EntryRef at;
    if (posix::RejectName(path) || !posix::Locate(folder, path, at)) {
        return FALSE;
    }
    // Into the record's own storage: a journal reads one record for every file of a run.
    if (!posix::RealFolderPath(folder, at, record.path)) {
        return FALSE;
    }
    if (record.path.back() != '/') {
        record.path += '/';
    }
    const std::string_view name = at.name;
    if (name.find('/') == std::string_view::npos) {
        record.path += name;
    } else {
        record.path += LastComponent(at.name);
    }
    SavedTimes& saved = record.previous;
    saved.creation.reset();  // Linux keeps it inside the creation record
    const posix::EntryFacts* known = posix::FactsFor(memo, folder, path);
    mode_t mode = 0;
    if (known != nullptr && known->timesKnown) {
        mode = known->mode;
        record.identity = {static_cast<std::uint64_t>(known->device), static_cast<std::uint64_t>(known->inode),
                           known->birth};
        saved.lastAccess = FromTimespec(known->lastAccess);
        saved.lastWrite = FromTimespec(known->lastWrite);
    } else {
        struct statx status {};
        if (statx(at.folderFd, at.name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kIdentityMask, &status) != 0) {
            SetLastErrorFromErrno();
            return FALSE;
        }
        mode = status.stx_mode;
        record.identity = IdentityOf(status);
        saved.lastAccess = {status.stx_atime.tv_sec, static_cast<std::int32_t>(status.stx_atime.tv_nsec)};
        saved.lastWrite = {status.stx_mtime.tv_sec, static_cast<std::int32_t>(status.stx_mtime.tv_nsec)};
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

namespace {

// The folder of an absolute path, reached without following a link anywhere on the way: one
// openat2 where the kernel has it, else one openat per component. -1 with errno set; ELOOP or
// ENOTDIR when a component is a link or no folder.
int OpenFolderWithoutLinks(const std::string& folder)
{
    open_how how{};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = syscall(SYS_openat2, AT_FDCWD, folder.c_str(), &how, sizeof how);
    if (fd >= 0 || errno != ENOSYS) {
        return static_cast<int>(fd);
    }
    int at = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    std::size_t begin = 1;
    while (at >= 0 && begin < folder.size()) {
        const std::size_t end = std::min(folder.find('/', begin), folder.size());
        const std::string part = folder.substr(begin, end - begin);
        begin = end + 1;
        if (part.empty()) {
            continue;
        }
        const int next = openat(at, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int error = errno;
        close(at);
        errno = error;
        at = next;
    }
    return at;
}

RecordedState::Kind KindOf(mode_t mode)
{
    if (S_ISREG(mode)) {
        return RecordedState::Kind::File;
    }
    if (S_ISDIR(mode)) {
        return RecordedState::Kind::Folder;
    }
    return S_ISLNK(mode) ? RecordedState::Kind::Link : RecordedState::Kind::Other;
}

// A folder of journal lines as the undo reached it, without a link on the way, and what its
// medium keeps: the lines after it in the same folder go through it.
struct ReachedFolder {
    std::string path;
    posix::Descriptor fd;
    TimeGrain grain = kUnknownGrain;
};

constexpr char kFolderIssuer = 0;

const ReachedFolder* ReachedFor(const EntryMemo& memo, std::string_view path)
{
    if (memo.issuer != &kFolderIssuer || memo.facts == nullptr) {
        return nullptr;
    }
    const auto* folder = static_cast<const ReachedFolder*>(memo.facts.get());
    return folder->path == path ? folder : nullptr;
}

// An entry by its name in a folder reached without links; once held, through its own descriptor:
// a regular file's opened as the stamp opens it, any other entry's as a path.
class PosixRecordedEntry final : public IRecordedEntry {
public:
    PosixRecordedEntry(std::shared_ptr<const ReachedFolder> folder, std::string name)
        : m_reached(std::move(folder)), m_folder(m_reached->fd), m_name(std::move(name)), m_grain(m_reached->grain)
    {
    }

    bool Look(RecordedState& now) override
    {
        const int held = m_file.get() >= 0 ? m_file.get() : m_entry.get();
        struct stat status {};
        const bool seen = held >= 0 ? LookAt(held, "", AT_EMPTY_PATH, status, now.identity)
                                    : LookAt(m_folder.get(), m_name.c_str(), AT_SYMLINK_NOFOLLOW, status, now.identity);
        if (!seen || (m_file.get() >= 0 && !ReadRecord(m_file.get(), now.times.creationRecord))) {
            SetLastErrorFromErrno();
            return false;
        }
        if (m_file.get() < 0) {
            now.times.creationRecord.reset();
        }
        now.times.lastAccess = FromTimespec(status.st_atim);
        now.times.lastWrite = FromTimespec(status.st_mtim);
        now.times.creation.reset();  // Linux keeps it inside the creation record
        now.kind = KindOf(status.st_mode);
        now.grain = m_grain;
        now.throughALink = false;  // the folder was reached without one
        m_mode = status.st_mode;
        return true;
    }

    RecordReach Hold() override
    {
        if (S_ISREG(m_mode)) {
            const int fd =
                openat(m_folder.get(), m_name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (fd < 0) {
                const bool link = errno == ELOOP;
                SetLastErrorFromErrno();
                return link ? RecordReach::LinkOnTheWay : RecordReach::Failed;
            }
            m_file.reset(fd);
            return RecordReach::Reached;
        }
        // A link, FIFO, socket or device is never opened for its content: a path descriptor holds
        // the entry that is asked and then written, whatever takes its name meanwhile.
        const int fd = openat(m_folder.get(), m_name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            SetLastErrorFromErrno();
            return RecordReach::Failed;
        }
        m_entry.reset(fd);
        return RecordReach::Reached;
    }

    bool TakeForWriting() override
    {
        if (posix::RefusedForTimes(m_mode)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        if (m_file.get() >= 0) {
            if (const DWORD refusal = posix::LeaseRefusal(posix::TakeReadLease(m_file.get())); refusal != 0) {
                SetLastError(refusal);
                return false;
            }
        }
        return true;
    }

    bool Write(const SavedTimes& times, const TimeChoice& which) override
    {
        // Taken on the mode of the look by name: the look through the descriptor has the last word.
        if (posix::RefusedForTimes(m_mode)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        // The attribute first: writing it leaves the two times as they are. A link or special
        // file carries none.
        if (which.creation && m_file.get() >= 0) {
            const auto& record = times.creationRecord;
            const int result = record ? fsetxattr(m_file.get(), posix::kDosAttribName, record->data(), record->size(), 0)
                                      : fremovexattr(m_file.get(), posix::kDosAttribName);
            if (result != 0 && !(errno == ENODATA && !record)) {
                SetLastErrorFromErrno();
                return false;
            }
        }
        if (!which.lastAccess && !which.lastWrite) {
            return true;
        }
        constexpr timespec kLeft{0, UTIME_OMIT};
        const timespec written[2] = {which.lastAccess ? ToTimespec(times.lastAccess) : kLeft,
                                     which.lastWrite ? ToTimespec(times.lastWrite) : kLeft};
        int result = m_file.get() >= 0 ? futimens(m_file.get(), written)
                                       : utimensat(m_entry.get(), "", written, AT_EMPTY_PATH);
        // A kernel before utimensat took an empty path: by name, as the stamp set them.
        if (result != 0 && errno == EINVAL && m_file.get() < 0) {
            result = utimensat(m_folder.get(), m_name.c_str(), written, AT_SYMLINK_NOFOLLOW);
        }
        if (result != 0) {
            SetLastErrorFromErrno();
            return false;
        }
        return true;
    }

    // The value the stamp writes is the one before with the creation time patched in.
    CreationState Creation(const RecordedState& now, const SavedTimes& previous,
                           const PreciseTime& written) const override
    {
        const auto& before = previous.creationRecord;
        if (now.times.creationRecord == before) {
            return CreationState::AsBefore;
        }
        const auto runs = posix::DosAttribWithCreateTime(
            before ? std::optional<std::string_view>(*before) : std::nullopt,
            FileTimeTicks(FileTimeFromUnix(written.seconds, written.nanos)));
        return runs && now.times.creationRecord == runs ? CreationState::Written : CreationState::Other;
    }

private:
    std::shared_ptr<const ReachedFolder> m_reached;
    const posix::Descriptor& m_folder;
    std::string m_name;
    TimeGrain m_grain;
    mode_t m_mode = 0;       // as the last look found it
    posix::Descriptor m_file;   // a regular file, opened as the stamp opens it
    posix::Descriptor m_entry;  // any other entry, as a path
};

}  // namespace

std::unique_ptr<IRecordedEntry> PosixFileSystem::ReachRecorded(const FileRecord& record, RecordReach& reach)
{
    EntryMemo folder;
    return ReachRecorded(record, folder, reach);
}

std::unique_ptr<IRecordedEntry> PosixFileSystem::ReachRecorded(const FileRecord& record, EntryMemo& folder,
                                                               RecordReach& reach)
{
    reach = RecordReach::Failed;
    const std::string& path = record.path;
    const auto slash = path.rfind('/');
    if (posix::RejectName(path) || path[0] != '/' || slash == std::string::npos || slash + 1 == path.size()) {
        SetLastError(ERROR_INVALID_NAME);
        return nullptr;
    }
    const std::string_view folderPath = slash == 0 ? std::string_view("/") : std::string_view(path).substr(0, slash);
    if (ReachedFor(folder, folderPath) == nullptr) {
        folder = {};
        const int fd = OpenFolderWithoutLinks(std::string(folderPath));
        if (fd < 0) {
            // A folder there but closed to this user is refused, not gone.
            if (errno == ELOOP || errno == ENOTDIR) {
                reach = RecordReach::LinkOnTheWay;
            } else {
                SetLastErrorFromErrno();
            }
            return nullptr;
        }
        auto reached = std::make_shared<ReachedFolder>();
        reached->path = folderPath;
        reached->fd.reset(fd);
        reached->grain = posix::GrainOfFileSystem(fd);
        folder = {&kFolderIssuer, std::move(reached)};
    }
    reach = RecordReach::Reached;
    return std::make_unique<PosixRecordedEntry>(std::static_pointer_cast<const ReachedFolder>(folder.facts),
                                                path.substr(slash + 1));
}

}  // namespace chronak
