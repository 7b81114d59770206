// The journal of a run: before a file's times change, what they were goes into a plain text file
// in the state folder, so that the run can be taken back, even one that was killed midway.
//
//   chronak-journal 1 started <seconds> moment <seconds>
//   <last access> <last write> [<creation>] <creation record> <path>
//
// One header line, then one line per file in the order the run reached them. A time is
// seconds since 1970 UTC, a dot and nine digits of nanoseconds that add to them (so that
// -1.5 s reads "-2.500000000"). The creation time stands only where the system keeps one of
// its own (Windows). The creation record is the stored value of user.DOSATTRIB in hex after
// "0x", or "-" where the file had none. In the path every byte up to the blank, DEL
// and '%' is written as '%' and two hex digits; every other byte is itself. A line without its
// newline was torn by the end of the process and does not count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/api/file_system.h"
#include "platform/api/state_storage.h"
#include "platform/api/seam.h"
#include "stamp/time_value.h"

namespace chronak {

// Told of every file just before its times change.
class IChangeJournal {
public:
    virtual ~IChangeJournal() = default;
    // fullPath: the absolute form; folder and memo as StampFile has them.
    virtual void AboutToChange(HANDLE folder, const std::string& path, const std::string& fullPath,
                               const EntryMemo& memo) = 0;
};

// Outside a run: notes nothing.
IChangeJournal& NoChangeJournal();
using ScopedChangeJournal = ScopedReplacement<IChangeJournal, NoChangeJournal>;
inline IChangeJournal& ChangeJournal()
{
    return ScopedChangeJournal::Current();
}

struct JournalEntry {
    std::string path;
    SavedTimes previous;
};

struct JournaledRun {
    std::int64_t started = 0;  // when the run began, seconds since 1970 UTC
    CTimeValue moment;         // what it set
    std::vector<JournalEntry> entries;
};

std::string EscapeJournalPath(std::string_view path);
std::optional<std::string> UnescapeJournalPath(std::string_view text);
std::string JournalHeaderLine(std::int64_t started, CTimeValue moment);
std::string JournalEntryLine(const JournalEntry& entry);
// nullopt for text without the header.
std::optional<JournaledRun> ParseJournal(std::string_view text);

// One run's journal. The file is made at the first change, so a run that changes nothing leaves
// none; each line reaches the system before the change it precedes, so a killed run loses none.
// No sync of its own: a sync commits all the run has changed so far and held the walk up by a
// fifth even from a thread of its own every two seconds, while a journaling file system commits
// the lines with, or before, the time changes written after them.
class RunJournal final : public IChangeJournal {
public:
    // folder: where the journals lie; empty when there is none.
    RunJournal(std::string folder, CTimeValue moment);
    ~RunJournal() override;
    RunJournal(const RunJournal&) = delete;
    RunJournal& operator=(const RunJournal&) = delete;

    void AboutToChange(HANDLE folder, const std::string& path, const std::string& fullPath,
                       const EntryMemo& memo) override;

    // Every change so far is in the file (or there was none yet).
    bool Complete() const { return !m_broken; }
    std::size_t Entries() const { return m_entries; }
    // Closes; a journal that missed a change is set aside as incomplete.
    void Finish();

private:
    // The file, once the first change made it.
    struct Shared;
    void Fail();

    std::string m_folder;
    CTimeValue m_moment;
    std::shared_ptr<Shared> m_shared;
    std::string m_line;
    SavedTimes m_previous;
    std::size_t m_entries = 0;
    bool m_broken = false;
    bool m_finished = false;
};

// The journals the state folder keeps, newest last, and what became of the runs of this process.
class RunHistory {
public:
    static constexpr std::size_t kKept = 20;

    // A journal in the folder: its file and what it says.
    struct Journal {
        std::string file;
        bool complete = true;  // false: it missed a change, and the run cannot be taken back
        JournaledRun run;
    };

    // The folder where journals lie, made where missing; empty when there is none.
    std::string Folder();

    // Called when a run ends with its journal.
    void RunEnded(const RunJournal& journal);

    // The newest run that is neither undone nor set aside; nullopt when none is left.
    std::optional<Journal> LastRun();
    // True once after a run of this process whose journal could not be kept anywhere.
    bool TakeUnrecordedRun();
    // Marks a journal's run as taken back, or one that cannot be as told so; a later LastRun
    // offers the run before it.
    void SetAside(const Journal& journal);

    // Removes all but the newest kKept journals.
    static void Prune(const std::string& folder);

private:
    bool m_lastRunUnrecorded = false;
};

// The history on the platform's state folder, for the program's lifetime.
RunHistory& DefaultRunHistory();
using ScopedRunHistory = ScopedReplacement<RunHistory, DefaultRunHistory>;
inline RunHistory& History()
{
    return ScopedRunHistory::Current();
}

// A run's journal in force for its lifetime; at the end the history learns how it went.
class RecordedRun {
public:
    explicit RecordedRun(CTimeValue moment);
    ~RecordedRun();
    RecordedRun(const RecordedRun&) = delete;
    RecordedRun& operator=(const RecordedRun&) = delete;

private:
    RunJournal m_journal;
    ScopedChangeJournal m_scope;
};

}  // namespace chronak
