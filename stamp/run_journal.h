// The journal of a run: before a file's times change, what they were goes into a plain text file
// in the state folder (in the form journal_line.h describes), so that the run can be taken back,
// even one that was killed midway.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/api/file_system.h"
#include "platform/api/state_storage.h"
#include "stamp/journal_line.h"
#include "stamp/time_value.h"

namespace chronak {

// Told of every file just before its times change.
class IChangeJournal {
public:
    virtual ~IChangeJournal() = default;
    // folder, path and memo as StampFile has them; written: the times the stamp is to write, and
    // the creation time where it is not the last-write time (none: the run leaves it or writes that);
    // read: the file's saved times as the stamp read them to find the written ones (none: the
    // journal reads them).
    virtual void AboutToChange(HANDLE folder, const std::string& path, const EntryMemo& memo,
                               const WrittenTimes& written,
                               const std::optional<PreciseTime>& creation = std::nullopt,
                               const FileRecord* read = nullptr) = 0;
    // The file told of last got its times. A file told of that is not followed by this was
    // refused, and may have kept its times.
    virtual void Changed() = 0;
    // Whether a folder the walk reaches is where the program keeps its state: its journals are
    // no files anybody chose.
    virtual bool IsOwnState(HANDLE folder, const std::string& path, const EntryMemo& memo) = 0;
};

// Outside a run: notes nothing.
IChangeJournal& NoChangeJournal();

// One run's journal. The file is made at the first change, so a run that changes nothing leaves
// none; each line reaches the system before the change it precedes, so a killed run loses none.
// No sync of its own: a sync commits all the run has changed so far and held the walk up by a
// fifth even from a thread of its own every two seconds, while a journaling file system commits
// the lines with, or before, the time changes written after them.
class RunJournal final : public IChangeJournal {
public:
    // fs: what the run reaches its files through, and so the journal; folder: where the journals
    // lie, empty when there is none; header: the run's rule and the times it sets (its start is
    // filled in at the first change).
    RunJournal(IFileSystem& fs, std::string folder, CTimeValue moment);
    RunJournal(IFileSystem& fs, std::string folder, const JournalHeader& header);
    ~RunJournal() override;
    RunJournal(const RunJournal&) = delete;
    RunJournal& operator=(const RunJournal&) = delete;

    void AboutToChange(HANDLE folder, const std::string& path, const EntryMemo& memo, const WrittenTimes& written,
                       const std::optional<PreciseTime>& creation = std::nullopt,
                       const FileRecord* read = nullptr) override;
    void Changed() override;
    bool IsOwnState(HANDLE folder, const std::string& path, const EntryMemo& memo) override;

    // Every change so far is in the file (or there was none yet).
    bool Complete() const { return !m_broken; }
    std::size_t Entries() const { return m_entries; }
    // Closes; a journal that missed a change is set aside as incomplete, and one whose run
    // changed no file after all (it ended at its first file, refused) is removed.
    void Finish();

private:
    // The file, once the first change made it.
    struct Shared;
    void Fail();
    // The file of the last line, whose stamp was refused: marked unchanged where it still holds
    // the times its line says it had.
    void SettleRefusal();

    IFileSystem& m_fileSystem;
    std::string m_folder;
    JournalHeader m_header;
    std::shared_ptr<Shared> m_shared;
    JournalLineWriter m_lines;
    FileRecord m_record;
    std::size_t m_entries = 0;
    std::size_t m_unchanged = 0;  // lines marked unchanged
    bool m_lineInHand = false;     // the last line's file has not been told changed
    std::optional<FileIdentity> m_stateFolder;
    bool m_broken = false;
    bool m_finished = false;
};

// A run's journal in the history's folder, for the run's lifetime; at the end the history learns
// how it went.
class RecordedRun {
public:
    RecordedRun(IFileSystem& fs, CTimeValue moment);
    RecordedRun(IFileSystem& fs, const JournalHeader& header);
    ~RecordedRun();
    RecordedRun(const RecordedRun&) = delete;
    RecordedRun& operator=(const RecordedRun&) = delete;

    // What the run's stamps tell of every change.
    IChangeJournal& Journal() { return m_journal; }
    // Ends the run's journal; false when the run could not be recorded, which its user is told.
    bool End();

private:
    RunJournal m_journal;
    bool m_ended = false;
};

}  // namespace chronak
