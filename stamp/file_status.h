// One file's status, and the stamping of one file.
#pragma once

#include <cstdint>
#include <string>

#include "platform/api/file_system.h"
#include "stamp/run_journal.h"
#include "stamp/time_value.h"

namespace chronak {

struct FileTimes;
class StampPlan;

struct FileStatus {
    CTimeValue m_ctime;          // creation; 0 stands for no time
    CTimeValue m_mtime;          // last write
    CTimeValue m_atime;          // last access
    std::int32_t m_size = 0;     // low 32 bits of the size
    BYTE m_attribute = 0;        // low byte of the attribute word, normal bit cleared
    std::string m_fullName;    // absolute form of the path
    EntryMemo m_entryMemo;       // what the read learnt of the entry, for the write that follows
    FILETIME m_creationTime{};   // the three times as read, to the system's step
    FILETIME m_lastWriteTime{};
    FILETIME m_lastAccessTime{};
};

// What the stamp of a file works with: the file system it reaches the file through, and the
// journal it tells before the file's times change (none outside a recorded run).
struct StampContext {
    IFileSystem& fileSystem = DefaultFileSystem();
    IChangeJournal& journal = NoChangeJournal();
};

// An entry's three times as a run reads them: a creation or last-access time the system keeps
// none of is the last-write time.
FileTimes TimesOf(const FindData& entry);

// folder: the open listing of the folder the path lies in (a find handle), or nullptr for none;
// given one, it must stay open until the call returns.

// found: what FindEntry just found at the same path in the same folder, taken for the entry's
// status instead of a look of its own; nullptr for none.

// False when the status cannot be read (the file is then passed over).
bool ReadFileStatus(IFileSystem& fs, const std::string& path, FileStatus& status, HANDLE folder = nullptr,
                    const FindData* found = nullptr);

// Writes the record's times, and where they changed its attributes; raises CFileException.
void WriteFileStatus(IFileSystem& fs, const std::string& path, const FileStatus& status, HANDLE folder = nullptr);

// What became of one file a run reached.
enum class StampOutcome {
    Stamped,
    Gone,       // no longer there: passed over without a word
    Unreached,  // there, perhaps, but its status could not be read (path too long, no access to a
                // folder on the way, volume not ready): passed over, and the run says so at its end
    NoPhotoDate,  // its rule found no recorded date in it: passed over, counted at the run's end
};

// Gives one file the moment as creation, last-write and last-access time. A file whose status
// cannot be read is passed over. A failure to write raises CFileException.
StampOutcome StampFile(const StampContext& context, const std::string& path, CTimeValue moment,
                       HANDLE folder = nullptr, const FindData* found = nullptr);

// Gives one file the times of the plan, the chosen ones only; the others stay as they are to the
// nanosecond. A time outside the span a run stores refuses the file as a moment out of range
// does, before anything is journaled or changed. Previewing, it tells the plan instead and
// changes nothing. A file the rule passes over is left alone, unjournaled. A run of one moment
// on all three times is the stamp above.
StampOutcome StampFile(const StampContext& context, const std::string& path, StampPlan& plan,
                       HANDLE folder = nullptr, const FindData* found = nullptr);

// Whether a failed lookup's last error says the entry is simply not there (any more).
bool IsGoneError(DWORD error);

// The root of the volume an absolute path lies on: "//server/share/" or the first separator.
std::string VolumeRoot(const std::string& fullPath);

// The folder a path lies in, as the progress window names it: "/" for an entry of the root,
// nothing for a bare name.
std::string FolderOf(const std::string& path);

}  // namespace chronak
