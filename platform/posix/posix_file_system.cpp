#include "platform/posix/posix_file_system.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <algorithm>
#include <memory>

#include "platform/posix/errno_map.h"
#include "platform/posix/posix_creation_time.h"
#include "platform/posix/posix_handle.h"
#include "platform/posix/posix_time.h"
#include "platform/api/win_errors.h"

namespace chronak {

namespace {

// The kernel's unique mount id (Linux 6.8), which no later mount takes over; older kernels leave
// the bit out of the answer.
constexpr unsigned kStatxUniqueMountId = 0x4000U;

// Its address marks the memos this back-end wrote.
constexpr char kMemoIssuer = 0;

// The memo after a fresh look at the entry: the attribute value and the mount read before still
// stand only if the look found the same entry.
EntryMemo Refreshed(const EntryMemo& memo, HANDLE folder, const std::string& path, const struct stat& status)
{
    posix::EntryFacts facts{folder, path, status.st_dev, status.st_ino, status.st_mode, {},
                            status.st_atim, status.st_mtim};
    const posix::EntryFacts* known = posix::FactsFor(memo, folder, path);
    if (known != nullptr && known->device == status.st_dev && known->inode == status.st_ino) {
        facts.dosAttrib = known->dosAttrib;
        facts.mount = known->mount;
    }
    return posix::MemoOf(std::move(facts));
}

}  // namespace

EntryMemo posix::MemoOf(EntryFacts facts)
{
    return EntryMemo{&kMemoIssuer, std::make_shared<const EntryFacts>(std::move(facts))};
}

const posix::EntryFacts* posix::FactsFor(const EntryMemo& memo, HANDLE folder, const std::string& path)
{
    if (memo.issuer != &kMemoIssuer || memo.facts == nullptr) {
        return nullptr;
    }
    const auto* facts = static_cast<const EntryFacts*>(memo.facts.get());
    return facts->folder == folder && facts->path == path ? facts : nullptr;
}

bool posix::RejectName(const std::string& path)
{
    if (path.empty() || path.find('\0') != std::string::npos) {
        SetLastError(path.empty() ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_NAME);
        return true;
    }
    return false;
}

std::string LastComponent(const std::string& path)
{
    std::string::size_type end = path.find_last_not_of('/');
    if (end == std::string::npos) {
        return path.empty() ? std::string() : std::string("/");
    }
    const std::string::size_type slash = path.rfind('/', end);
    const std::string::size_type begin = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(begin, end + 1 - begin);
}

DWORD AttributesFromMode(unsigned mode, const std::string& name)
{
    DWORD attributes = 0;
    if (S_ISDIR(mode)) {
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    }
    if (S_ISREG(mode)) {
        attributes |= FILE_ATTRIBUTE_ARCHIVE;
    }
    // A link has no permissions of its own; whether it may be stamped is not its target's affair.
    if (!S_ISLNK(mode) && (mode & 0222) == 0) {
        attributes |= FILE_ATTRIBUTE_READONLY;
    }
    if (name.size() > 1 && name[0] == '.' && name != "..") {
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    }
    if (attributes == 0) {
        attributes = FILE_ATTRIBUTE_NORMAL;
    }
    if (S_ISLNK(mode)) {
        attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    }
    return attributes;
}

namespace {

// The working folder in front of a relative path, in joined; an absolute one needs nothing and
// leaves it empty.
bool InFrontOfWorkingFolder(const std::string& path, std::string& joined)
{
    joined.clear();
    if (path[0] == '/') {
        return true;
    }
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr) {
        SetLastErrorFromErrno();
        return false;
    }
    joined = cwd;
    if (joined.back() != '/') {
        joined += '/';
    }
    joined += path;
    return true;
}

}  // namespace

bool AbsoluteGivenPath(const std::string& path, std::string& absolute)
{
    std::string joined;
    if (posix::RejectName(path) || !InFrontOfWorkingFolder(path, joined)) {
        return false;
    }
    if (joined.empty()) {
        joined = path;
    }
    if (joined.size() >= PathLimit()) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    absolute = std::move(joined);
    return true;
}

DWORD PosixFileSystem::FullPathName(const std::string& path, std::string& fullPath)
{
    std::string joined;
    if (posix::RejectName(path) || !InFrontOfWorkingFolder(path, joined)) {
        return 0;
    }
    const std::string_view source = joined.empty() ? std::string_view(path) : std::string_view(joined);

    // Lexical, like the Windows call: "." dropped, ".." takes the component before it, doubled
    // separators read as one; links are not resolved.
    std::string result;
    result.reserve(source.size() + 1);
    std::size_t at = 0;
    while (at < source.size()) {
        const std::size_t end = std::min(source.find('/', at), source.size());
        const std::string_view part = source.substr(at, end - at);
        at = end + 1;
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == "..") {
            result.resize(result.empty() ? 0 : result.rfind('/'));
            continue;
        }
        result += '/';
        result += part;
    }
    if (result.empty() || path.back() == '/') {
        result += '/';
    }
    if (result.size() >= PathLimit()) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return 0;
    }
    fullPath = std::move(result);
    return static_cast<DWORD>(fullPath.size());
}

BOOL PosixFileSystem::QueryVolume(const std::string& rootPath)
{
    // Every absolute path lies below the one root of the namespace, which always exists; asking
    // the kernel about it for every file would only repeat the answer.
    if (rootPath == "/") {
        return TRUE;
    }
    if (posix::RejectName(rootPath)) {
        return FALSE;
    }
    struct statvfs info {};
    if (statvfs(rootPath.c_str(), &info) != 0) {
        SetLastErrorFromErrno();
        return FALSE;
    }
    return TRUE;
}

namespace {

constexpr unsigned kLookMask = STATX_BASIC_STATS | STATX_BTIME | kStatxUniqueMountId;

// The entry and the facts a look found in its status; the creation time is left to the caller.
posix::EntryFacts FactsOfStatus(const struct statx& status, HANDLE folder, const std::string& path,
                                std::string name, FindData& entry)
{
    entry = FindData{};
    entry.dwFileAttributes = AttributesFromMode(status.stx_mode, name);
    entry.nFileSizeLow = static_cast<DWORD>(status.stx_size & 0xFFFFFFFFu);
    entry.nFileSizeHigh = static_cast<DWORD>(status.stx_size >> 32);
    entry.ftLastAccessTime = posix::FileTimeFromUnix(status.stx_atime.tv_sec, status.stx_atime.tv_nsec);
    entry.ftLastWriteTime = posix::FileTimeFromUnix(status.stx_mtime.tv_sec, status.stx_mtime.tv_nsec);
    entry.fileName = std::move(name);
    posix::EntryFacts facts{folder, path, makedev(status.stx_dev_major, status.stx_dev_minor),
                            status.stx_ino, status.stx_mode, {},
                            {status.stx_atime.tv_sec, status.stx_atime.tv_nsec},
                            {status.stx_mtime.tv_sec, status.stx_mtime.tv_nsec}};
    // Kept for ReadSavedTimes, which a journal calls right after: it costs no second look.
    facts.timesKnown = true;
    facts.birth = posix::BirthOf(status, STATX_BTIME);
    if (status.stx_mask & kStatxUniqueMountId) {
        facts.mount = status.stx_mnt_id;
    }
    return facts;
}

void SetBirthUnlessDosAttrib(const struct statx& status, bool fromDosAttrib, FindData& entry)
{
    if (!fromDosAttrib && (status.stx_mask & STATX_BTIME)) {
        entry.ftCreationTime = posix::FileTimeFromUnix(status.stx_btime.tv_sec, status.stx_btime.tv_nsec);
    }
}

// A file its listing named, looked at through a descriptor opened first: status, creation record
// and the stamp that follows all reach the one file the open found, whatever another program
// puts under the name meanwhile, and the look costs no call more than one by name. False, with
// nothing left open, where the name no longer holds a regular file that opens.
bool LookThroughOpen(const posix::EntryRef& at, HANDLE folder, const std::string& path, FindData& entry)
{
    const int fd = openat(at.folderFd, at.name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    auto opened = std::make_shared<posix::OpenedEntry>(fd);
    struct statx status {};
    if (statx(fd, "", AT_EMPTY_PATH, kLookMask, &status) != 0 || !S_ISREG(status.stx_mode)) {
        return false;
    }
    posix::EntryFacts facts = FactsOfStatus(status, folder, path, at.name, entry);
    // The creation time a Samba share shows comes first.
    const bool fromDosAttrib = posix::ReadDosCreationTime(fd, entry.ftCreationTime, facts.dosAttrib);
    SetBirthUnlessDosAttrib(status, fromDosAttrib, entry);
    facts.opened = std::move(opened);
    entry.memo = posix::MemoOf(std::move(facts));
    return true;
}

}  // namespace

posix::OpenedEntry::~OpenedEntry()
{
    if (m_fd >= 0) {
        close(m_fd);
    }
}

BOOL PosixFileSystem::FindEntry(HANDLE folder, const std::string& path, FindData& entry)
{
    posix::EntryRef at;
    if (posix::RejectName(path) || !posix::Locate(folder, path, at)) {
        return FALSE;
    }
    if (posix::ListedAsFile(folder, at.name) && LookThroughOpen(at, folder, path, entry)) {
        return TRUE;
    }
    struct statx status {};
    if (statx(at.folderFd, at.name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kLookMask, &status) != 0) {
        SetLastErrorFromErrno();
        return FALSE;
    }
    posix::EntryFacts facts = FactsOfStatus(status, folder, path, LastComponent(path), entry);
    // The creation time a Samba share shows comes first; Samba keeps user attributes only on
    // files and folders.
    bool fromDosAttrib = false;
    if (S_ISREG(status.stx_mode) || S_ISDIR(status.stx_mode)) {
        // getxattr has no form relative to a folder descriptor. The listing's descriptor under
        // /proc reaches the entry in that very folder for one call, as the path would. Without
        // /proc the read fails, and the stamp reads the value through its handle instead.
        fromDosAttrib = posix::ReadDosCreationTime(posix::PathThroughFolder(at).c_str(), entry.ftCreationTime,
                                                   facts.dosAttrib);
    }
    SetBirthUnlessDosAttrib(status, fromDosAttrib, entry);
    entry.memo = posix::MemoOf(std::move(facts));
    return TRUE;
}

DWORD PosixFileSystem::GetAttributes(HANDLE folder, const std::string& path, EntryMemo& memo)
{
    posix::EntryRef at;
    if (posix::RejectName(path) || !posix::Locate(folder, path, at)) {
        memo = {};
        return INVALID_FILE_ATTRIBUTES;
    }
    // The look just taken at this entry answers: a second status of the same name would cost a
    // call per file and close no window, since the open that follows can meet a change made after
    // it all the same and takes the entry as what it is then.
    if (const posix::EntryFacts* known = posix::FactsFor(memo, folder, path)) {
        return AttributesFromMode(known->mode, LastComponent(path));
    }
    struct stat status {};
    if (fstatat(at.folderFd, at.name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
        SetLastErrorFromErrno();
        memo = {};
        return INVALID_FILE_ATTRIBUTES;
    }
    memo = Refreshed(memo, folder, path, status);
    return AttributesFromMode(status.st_mode, LastComponent(path));
}

BOOL PosixFileSystem::SetAttributes(HANDLE folder, const std::string& path, DWORD attributes, EntryMemo& memo)
{
    // Of the attribute word only read-only has a POSIX meaning: no write permission at all.
    posix::EntryRef at;
    if (posix::RejectName(path) || !posix::Locate(folder, path, at)) {
        memo = {};
        return FALSE;
    }
    struct stat status {};
    if (fstatat(at.folderFd, at.name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
        SetLastErrorFromErrno();
        memo = {};
        return FALSE;
    }
    memo = Refreshed(memo, folder, path, status);
    const bool wantReadOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (S_ISLNK(status.st_mode)) {
        if (wantReadOnly) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        return TRUE;
    }
    const mode_t mode = status.st_mode & 07777;
    const bool isReadOnly = (mode & 0222) == 0;
    if (wantReadOnly == isReadOnly) {
        return TRUE;
    }
    const mode_t wanted = wantReadOnly ? (mode & ~mode_t{0222}) : (mode | S_IWUSR);
    if (fchmodat(at.folderFd, at.name, wanted, AT_SYMLINK_NOFOLLOW) != 0) {
        SetLastErrorFromErrno();
        memo = {};
        return FALSE;
    }
    status.st_mode = (status.st_mode & ~mode_t{07777}) | wanted;
    memo = Refreshed(memo, folder, path, status);
    return TRUE;
}

BOOL PosixFileSystem::SystemTimeToFileTime(const SYSTEMTIME& fields, FILETIME& fileTime)
{
    if (!posix::CalendarToFileTime(fields, fileTime)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

DWORD PathLimit()
{
    return PATH_MAX;
}

bool RecordPathFits(std::string_view path)
{
    return path.size() <= (PATH_MAX - 1) + 1 + NAME_MAX;
}

std::string ShownPath(const std::string& path)
{
    return path;
}

void RaiseOpenFileLimit()
{
    // The soft limit is often far below the hard one (1024 against 524288); a tree deeper than
    // that would end the run, where the system would let the walk go on.
    struct rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

IFileSystem& DefaultFileSystem()
{
    static PosixFileSystem posix;
    return posix;
}

}  // namespace chronak
