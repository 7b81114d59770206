// The file-system and time operations that stamping and the walk need, named after the
// Windows calls they stand for. Each run is handed the implementation it works with, so that a
// test can hand it a wrapper and make any single step fail.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/api/file_time.h"
#include "platform/api/seam.h"
#include "platform/api/win_types.h"

namespace chronak {

// What a back-end learnt of one entry in a call (its type, its attributes), handed back to it in
// the calls that follow on the same entry so that it need not ask the system again. The logic
// only carries it; a back-end ignores one that another wrote or that stands for another entry.
// Empty: nothing known.
struct EntryMemo {
    const void* issuer = nullptr;        // the back-end that wrote it
    std::shared_ptr<const void> facts;   // what that back-end knows, in its own shape

    explicit operator bool() const { return facts != nullptr; }
};

// A directory entry as a lookup or a listing reports it (WIN32_FIND_DATA with the name as
// UTF-8 text of any length).
struct FindData {
    DWORD dwFileAttributes = 0;
    FILETIME ftCreationTime{};
    FILETIME ftLastAccessTime{};
    FILETIME ftLastWriteTime{};
    DWORD nFileSizeHigh = 0;
    DWORD nFileSizeLow = 0;
    DWORD reparseTag = 0;  // with FILE_ATTRIBUTE_REPARSE_POINT, the reparse point's tag (0: unknown)
    std::string fileName;
    EntryMemo memo;  // FindEntry's: what it learnt of the entry beyond these fields
};

// An instant to the nanosecond, as POSIX keeps it: nanos (0 to 999,999,999) add to seconds.
struct PreciseTime {
    std::int64_t seconds = 0;
    std::int32_t nanos = 0;

    bool operator==(const PreciseTime&) const = default;
};

// What a stamp replaces of an entry, exactly enough to put it back: last-access and last-write
// time, and the creation time as the system keeps it: on Linux in the stored value
// creationRecord (the bytes of user.DOSATTRIB; nullopt where the entry has none), on Windows as
// a time of its own in creation (100-ns steps), nullopt on Linux.
struct SavedTimes {
    PreciseTime lastAccess;
    PreciseTime lastWrite;
    std::optional<std::string> creationRecord;
    std::optional<PreciseTime> creation;

    bool operator==(const SavedTimes&) const = default;
};

// Which file an entry is, whatever path reaches it: device and inode on Linux, volume serial
// number and file index on Windows, and where the system tells it, when the file was made: a file
// made anew on an inode that was freed has the number of the one before, never its birth time.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    std::optional<PreciseTime> birth{};  // Linux's birth time (statx), where the file system keeps one

    bool operator==(const FileIdentity&) const = default;
    // Whether both name the same file; one whose birth time is not known is told by its number.
    bool SameFileAs(const FileIdentity& other) const
    {
        return volume == other.volume && index == other.index && (!birth || !other.birth || *birth == *other.birth);
    }
};

// The two times a stamp wrote to a file.
struct WrittenTimes {
    PreciseTime lastAccess;
    PreciseTime lastWrite;

    bool operator==(const WrittenTimes&) const = default;
};

// Which of a file's three times a run sets; the others it leaves as they are.
struct TimeChoice {
    bool creation = true;
    bool lastWrite = true;
    bool lastAccess = true;

    constexpr bool All() const { return creation && lastWrite && lastAccess; }
    constexpr bool Any() const { return creation || lastWrite || lastAccess; }
    bool operator==(const TimeChoice&) const = default;
};

// One file as a run's journal keeps it: the path on which the system reached it (no link on the
// way left unresolved), which file it was, what the stamp replaced and what it wrote. A time the
// run did not choose stands in written as the file had it; the undo leaves it alone.
struct FileRecord {
    std::string path;
    FileIdentity identity;
    SavedTimes previous;
    WrittenTimes written;
    TimeChoice chosen;
    // The creation time the run wrote where it differs from written.lastWrite; none when it is that.
    std::optional<PreciseTime> writtenCreation;

    bool operator==(const FileRecord&) const = default;
};

// What putting a record's times back found.
enum class RestoreOutcome {
    Restored,      // the file had what the run wrote (as its medium stores it), or half of it
    AsBefore,      // it has its previous times already: nothing to do
    ChangedSince,  // someone changed it after the run: left alone
    OtherFile,     // the path leads to another file: left alone
    LinkOnTheWay,  // a link (or no folder) stands where the way to it went: left alone, tried again later
    Failed,        // not reached or refused; the last error says why
};

// How far the undo reached the entry a record names.
enum class RecordReach {
    Reached,
    LinkOnTheWay,  // a link, or no folder, stands on the way to it
    Failed,        // the last error says why
};

class IRecordedEntry;

// The back-end's path limit in bytes, terminator included: MAX_PATH on Windows, PATH_MAX on
// Linux.
DWORD PathLimit();

// Whether a path is no longer than the back-end's ReadSavedTimes can give a record: a folder's
// real path below PATH_MAX with a name of at most NAME_MAX bytes on Linux; the 32767 UTF-16 units
// of a final path on Windows.
bool RecordPathFits(std::string_view path);

// A path as the system's own windows and boxes write it: the program keeps '/' inside, Windows
// users read a backslash. Every path a window or box shows passes through here.
std::string ShownPath(const std::string& path);

// A path given from outside (on the command line, dropped, handed over by another start) in
// absolute form, meaning what the system itself makes of it: on Linux the working folder is put
// in front of a relative path and nothing else changes, so a ".." after a link is left for the
// kernel to resolve as it resolves it for every other program; on Windows it is the system's own
// full path name, which is lexical there. False with the last error set when it cannot be formed
// or would not fit in PathLimit() with the terminator.
bool AbsoluteGivenPath(const std::string& path, std::string& absolute);

// Lets the process open as many files as the system grants it at most: a walk holds the listing
// of every folder above the one it is in. Called once at a program's start.
void RaiseOpenFileLimit();

class IFileSystem {
public:
    virtual ~IFileSystem() = default;

    // A file system for the length of one run, which keeps what it learns of the volumes it
    // meets (whether one answers, its serial number, its medium) so that the run asks each of them
    // once, and a volume swapped before the next run is asked anew; nullptr where the back-end
    // keeps nothing, and the run works with this one. A wrapper that watches calls keeps none.
    virtual std::unique_ptr<IFileSystem> ForOneRun() { return nullptr; }

    // Absolute form of a path, lexical (no link is resolved). Returns its length, or 0 with the
    // last error set when it cannot be formed or would not fit in PathLimit() with the terminator.
    virtual DWORD FullPathName(const std::string& path, std::string& fullPath) = 0;

    // Whether the volume whose root is given can be queried.
    virtual BOOL QueryVolume(const std::string& rootPath) = 0;

    // The operations that act on one entry take the folder it lies in: the open listing of that
    // folder (a find handle), or nullptr for none. Given one, the entry is reached through that
    // listing and the last component of the path, so that a folder renamed or swapped for a link
    // meanwhile cannot lead elsewhere; without one, the path is taken as it is. The listing must
    // stay open until the calls on its entries are done, a handle opened on one included.

    // The one entry a path names, never followed if it is a symbolic link (FindFirst on a
    // plain path followed by FindClose). entry.memo is what was learnt of it.
    virtual BOOL FindEntry(HANDLE folder, const std::string& path, FindData& entry) = 0;

    // Listing of a folder; the pattern is the folder followed by a separator and "*.*". Given
    // the listing of its parent, the folder is not reached through a link.
    virtual HANDLE FindFirst(HANDLE folder, const std::string& pattern, FindData& entry) = 0;
    virtual BOOL FindNext(HANDLE find, FindData& entry) = 0;
    virtual BOOL FindClose(HANDLE find) = 0;

    // memo: what is known of the entry so far; it is brought up to date with what the call read
    // or changed. GetAttributes may answer from a memo the back-end wrote for the same entry
    // (FindEntry's, say) without asking the system again.
    virtual DWORD GetAttributes(HANDLE folder, const std::string& path, EntryMemo& memo) = 0;
    virtual BOOL SetAttributes(HANDLE folder, const std::string& path, DWORD attributes,
                               EntryMemo& memo) = 0;

    // CreateFile(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
    // FILE_ATTRIBUTE_NORMAL, nullptr): an existing entry, opened so that others may only read it.
    // memo: what an earlier call on the same entry learnt, taken as a hint only.
    virtual HANDLE OpenForTimes(HANDLE folder, const std::string& path, const EntryMemo& memo) = 0;
    // A null time leaves that time unchanged. Where the medium keeps another last-write time
    // than the one given (more than the 2 s of FAT's steps apart), the file's times are put back
    // and the call fails with ERROR_INVALID_TIME; a back-end that knows a time is of a year its
    // medium cannot hold may fail so before writing anything.
    virtual BOOL SetTimes(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess,
                             const FILETIME* lastWrite) = 0;
    // SetTimes with the last-access and last-write time to the nanosecond where the system keeps
    // them so (Linux); elsewhere they go as file times, rounded down to 100 ns.
    virtual BOOL SetPreciseTimes(HANDLE file, const FILETIME* creation, const PreciseTime* lastAccess,
                                 const PreciseTime* lastWrite)
    {
        const FILETIME access = lastAccess ? FileTimeFromUnix(lastAccess->seconds, lastAccess->nanos) : FILETIME{};
        const FILETIME write = lastWrite ? FileTimeFromUnix(lastWrite->seconds, lastWrite->nanos) : FILETIME{};
        return SetTimes(file, creation, lastAccess ? &access : nullptr, lastWrite ? &write : nullptr);
    }
    virtual BOOL CloseHandle(HANDLE handle) = 0;

    // Calendar fields to a file time without any zone adjustment.
    virtual BOOL SystemTimeToFileTime(const SYSTEMTIME& fields, FILETIME& fileTime) = 0;

    // What a stamp of the entry would replace, and which file it is: record's path, identity and
    // previous (its written is left as it is). A link in the last component is taken as the stamp
    // takes it: as itself on Linux, for what it leads to on Windows, where the stamp's open
    // follows it.
    // memo: what FindEntry just learnt of it, so that no second look is needed.
    virtual BOOL ReadSavedTimes(HANDLE folder, const std::string& path, const EntryMemo& memo,
                                FileRecord& record) = 0;
    // Puts a record's previous times back on its file, if the file is still the one recorded,
    // reached without following a link in any component, and still has what the run wrote: the
    // file opened as a stamp opens it (a read-only file and one another process writes are
    // refused), the creation record set or removed, and the creation time where one was saved.
    // The decision is the same on every system (restore_decision.cpp), made over the entry
    // ReachRecorded gives; a wrapper may stand in for the whole step.
    // folder: what reaching the folder of the line before left, so that consecutive lines of one
    // folder reach it once; the caller keeps it from line to line, and a fresh one reaches anew.
    virtual RestoreOutcome RestoreSavedTimes(const FileRecord& record, EntryMemo& folder);
    RestoreOutcome RestoreSavedTimes(const FileRecord& record);
    // The entry a record names, its name reached without following a link in any component;
    // nullptr with reach saying why. A record this system cannot have written (a path of another
    // form, a time no file here can hold) is refused with the last error ERROR_INVALID_NAME or
    // ERROR_INVALID_PARAMETER, before anything is opened.
    virtual std::unique_ptr<IRecordedEntry> ReachRecorded(const FileRecord& record, RecordReach& reach) = 0;
    // The same, taking the folder from the memo where it is the record's and leaving there the
    // folder it reached; a back-end that keeps nothing of a folder reaches it anew every time.
    virtual std::unique_ptr<IRecordedEntry> ReachRecorded(const FileRecord& record, EntryMemo& folder,
                                                          RecordReach& reach);
};

// The file system one run works with, for as long as the object lives: the given one's own for
// one run where it has one, else the given one itself.
class RunFileSystem {
public:
    explicit RunFileSystem(IFileSystem& fs) : m_own(fs.ForOneRun()), m_fs(m_own ? *m_own : fs) {}
    IFileSystem& operator*() const { return m_fs; }

private:
    std::unique_ptr<IFileSystem> m_own;
    IFileSystem& m_fs;
};

// The platform's own implementation (chosen by the build).
IFileSystem& DefaultFileSystem();

// The error code of the operation that failed last on this thread.
DWORD GetLastError();
void SetLastError(DWORD code);

}  // namespace chronak
