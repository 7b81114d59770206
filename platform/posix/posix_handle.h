// What a HANDLE of the POSIX backend points to, and what its EntryMemo holds.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <ctime>
#include <cstdint>

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "platform/api/file_system.h"
#include "platform/api/time_grain.h"
#include "platform/posix/posix_creation_time.h"
#include "platform/api/win_types.h"

namespace chronak::posix {

// A descriptor closed with the object.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor() { reset(-1); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    void reset(int fd)
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = fd;
    }

private:
    int m_fd;
};

struct Handle {
    enum class Kind { File, Entry, Listing };
    Kind kind;
    int fd = -1;             // File: the open descriptor that holds the read lease
    int folderFd = AT_FDCWD; // Entry: the folder it lies in (its listing's, not owned)
    std::string name{};      // Entry: its name in that folder, or its path without one;
                             // a link or special file is stamped through it
    DIR* dir = nullptr;      // Listing
    SeenDosAttrib dosAttrib{};  // File: what the read before the open found in user.DOSATTRIB
    // File and Entry: the entry and its times as a read before the open found them, so that
    // times the medium cannot hold can be taken back
    dev_t device = 0;
    ino_t inode = 0;
    timespec lastAccess{};
    timespec lastWrite{};
    TimeGrain medium = kUnknownGrain;  // File: what its medium keeps of the times written
    // Listing: learnt at the first call that needs them, for every entry of the folder
    std::string realPath{};               // the folder as the system reached it, links resolved
    std::optional<TimeGrain> grain{};     // of the file system the folder lies on
    // Listing: the names of the last two entries it read that the folder lists as regular files.
    // A walk handles an entry after reading the next one, so two are kept.
    std::array<std::string, 2> listedFiles{};
    unsigned nextListed = 0;
};

// A descriptor a look at an entry opened, for the stamp that follows to take over; closed with
// the last memo that holds it if no stamp does.
class OpenedEntry {
public:
    explicit OpenedEntry(int fd) : m_fd(fd) {}
    OpenedEntry(const OpenedEntry&) = delete;
    OpenedEntry& operator=(const OpenedEntry&) = delete;
    ~OpenedEntry();
    // The descriptor, now the caller's to close; -1 once taken.
    int Take()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

inline Handle* FromHandle(HANDLE handle, Handle::Kind kind)
{
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    auto* h = static_cast<Handle*>(handle);
    return h->kind == kind ? h : nullptr;
}

// Sets ERROR_PATH_NOT_FOUND for an empty path and ERROR_INVALID_NAME for one with a NUL.
bool RejectName(const std::string& path);

// Where an entry is reached: through the descriptor of the listing of the folder it lies in and
// its name there, or AT_FDCWD and the path itself.
struct EntryRef {
    int folderFd = AT_FDCWD;
    const char* name = nullptr;  // points into the path it was made from
};

// False with the last error set for a folder that is no listing, or, given one, a path whose
// last component is no name of an entry in it.
bool Locate(HANDLE folder, const std::string& path, EntryRef& at);
// Whether the folder's listing just read the name as a regular file's (so it may be opened to
// be looked at); false for no listing.
bool ListedAsFile(HANDLE folder, const char* name);
// The absolute path on which the system reaches the folder of an entry, every link on the way
// resolved (the folder's listing, or for AT_FDCWD the folder part of the name); false with the
// last error set when the system cannot tell it.
bool RealFolderPath(HANDLE folder, const EntryRef& at, std::string& path);
// The grain of the file system an entry's folder lies on; asked once per listing.
TimeGrain FolderGrain(HANDLE folder, int fileFd);

// Write access is refused for a folder and for a read-only entry, root or not: by the stamp and
// by the undo alike.
bool RefusedForTimes(mode_t mode);

// The read lease is granted only while no one has the file open for writing, and while it is
// held a writer's open waits: "others may only read it" until the descriptor is closed. The
// lease-break signal is ignored first, so that a writer's open cannot end this process. 0 when
// held, else the errno of the refusal.
int TakeReadLease(int fd);
// The code a refused lease stands for: a writer has the file open (ERROR_SHARING_VIOLATION), or
// the user does not own it and could not set its times either (ERROR_ACCESS_DENIED); 0 for any
// other error, by which a file system says it keeps no leases.
DWORD LeaseRefusal(int error);

// A path that reaches the entry in that very folder, for the calls without a form relative to a
// folder descriptor (the extended-attribute calls): the listing's descriptor under /proc.
std::string PathThroughFolder(const EntryRef& at);

// What the back-end learnt of one entry, for the calls that follow on it: the entry is the one
// the path named in the folder given, as the system knew it by device and inode.
struct EntryFacts {
    HANDLE folder = nullptr;
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    mode_t mode = 0;
    SeenDosAttrib dosAttrib;
    timespec lastAccess{};
    timespec lastWrite{};
    bool timesKnown = false;  // FindEntry's: the two times above, to the nanosecond
    std::optional<PreciseTime> birth{};  // FindEntry's: the birth time, where the system told it
    std::uint64_t mount = 0;  // FindEntry's: the unique id of the mount it lies on; 0 unknown
    // FindEntry's, for a file its listing named: the entry opened, and every fact above read
    // through that descriptor, so the stamp writes to the very file that was looked at.
    std::shared_ptr<OpenedEntry> opened{};
};

EntryMemo MemoOf(EntryFacts facts);

// The birth time a status holds, where the file system told it and a journal can keep it (the
// span of a file time: anything else is no moment a clock gave).
template <typename Statx>
std::optional<PreciseTime> BirthOf(const Statx& status, unsigned birthMask)
{
    constexpr std::int64_t kEarliest = -11'644'473'600;  // 1601
    constexpr std::int64_t kLatest = 910'692'730'085;    // 30828
    if ((status.stx_mask & birthMask) == 0 || status.stx_btime.tv_sec < kEarliest ||
        status.stx_btime.tv_sec > kLatest || status.stx_btime.tv_nsec >= 1'000'000'000) {
        return std::nullopt;
    }
    return PreciseTime{status.stx_btime.tv_sec, static_cast<std::int32_t>(status.stx_btime.tv_nsec)};
}

// The facts of a memo that this back-end wrote for the entry named; nullptr for any other.
const EntryFacts* FactsFor(const EntryMemo& memo, HANDLE folder, const std::string& path);

}  // namespace chronak::posix
