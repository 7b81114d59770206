// One run of the engine: what it works with (its context), what it is to do (its request), what it
// does where a person would be asked (its policies), and what it gives back (its result). A run
// asks nothing and shows nothing: it tells an observer as it goes, and its caller presents.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/api/file_system.h"
#include "stamp/file_status.h"
#include "stamp/moment_sources.h"

namespace chronak {

class StampPlan;

// What a run tells while it goes. Each report but the last one is followed by StopRequested.
class IRunObserver {
public:
    virtual ~IRunObserver() = default;
    virtual void FolderEntered(const std::string&) {}
    // false asks the run to stop after this file (the one who reads what is told went away).
    virtual bool FileStamped(const std::string&) { return true; }
    // A file stamped with the moment a source of its own gave it, told in place of FileStamped.
    virtual bool FileStampedFrom(const std::string& path, MomentSource) { return FileStamped(path); }
    // A file reached but passed over without a word (gone since it was chosen or listed).
    virtual void FilePassedOver(const std::string&) {}
    // Passed over, and counted in the result.
    virtual void FolderUnreached(const std::string&) {}
    virtual void FileUnreached(const std::string&) {}
    virtual void FileWithoutPhotoDate(const std::string&) {}
    // Whether the run is to end after the file in hand; filesStamped so far.
    virtual bool StopRequested(std::uint64_t) { return false; }
    // The run waited for an answer: time spent on a question is the user's, not the run's.
    virtual void QuestionAnswered() {}
};

// Tells nothing and never stops a run.
IRunObserver& NoRunObserver();

// Where a run's observer reads the time; a test gives one that advances as it says.
class IRunClock {
public:
    virtual ~IRunClock() = default;
    virtual std::chrono::steady_clock::time_point Now() = 0;
};
IRunClock& SteadyRunClock();

// What a run could not reach: folders it could not list and files whose status it could not
// read (path too long, no access to a folder on the way). A file gone since it was chosen or
// listed is not among them: that one is passed over without a word.
struct UnreachedTally {
    std::uint64_t folders = 0;
    std::uint64_t files = 0;
    std::string first;  // the path of the first one

    bool Any() const { return folders + files != 0; }
};

// What a run did, so far or in all.
struct RunTally {
    std::uint64_t stamped = 0;
    std::uint64_t gone = 0;              // passed over: no longer there
    std::uint64_t withoutPhotoDate = 0;  // passed over: no source of its rule had a date for it
    // Of the stamped: how many each source gave their moment (by SourceIndex).
    std::array<std::uint64_t, kMomentSourceCount> bySource{};

    // Whether its rule found each file's moment in a source.
    bool FromSources() const;
    UnreachedTally unreached;
    std::string failedFile;  // the file whose stamp ended the run
};

// Thrown out of a run's steps when its observer asked it to stop; the file in hand was finished.
struct RunCancelled {};

// Whether a run walks the subfolders of the folders it was given: asked once, at the first
// subfolder the run meets, or given in advance.
class SubfolderDecision {
public:
    static SubfolderDecision Given(bool include);
    explicit SubfolderDecision(std::function<bool()> ask) : m_ask(std::move(ask)) {}

    // The answer, asked for at the first call; none before.
    const std::optional<bool>& Answer() const { return m_answer; }
    // Whether the question is still to be asked.
    bool Open() const { return !m_answer; }
    bool Decide();

private:
    SubfolderDecision() = default;
    std::function<bool()> m_ask;
    std::optional<bool> m_answer;
};

// The steps of one run: counts what became of every file and folder it reached, tells the
// observer, and ends the run (RunCancelled) where the observer asks it to.
class RunTracker {
public:
    // context: what the run's stamps work with.
    RunTracker(const StampContext& context, IRunObserver& observer) : m_context(context), m_observer(observer) {}

    const StampContext& Context() const { return m_context; }
    const RunTally& Tally() const { return m_tally; }

    // Each may throw RunCancelled.
    void FolderEntered(const std::string& path);
    // source: where the file's moment came from, for a rule that looks into each file.
    void FileStamped(const std::string& path, std::optional<MomentSource> source = std::nullopt);
    void FileGone(const std::string& path);
    void FolderUnreached(const std::string& path);
    void FileUnreached(const std::string& path);
    void FileWithoutPhotoDate(const std::string& path);
    // The file whose stamp failed and ends the run (the failure itself goes on to the caller).
    void FileFailed(const std::string& path) { m_tally.failedFile = path; }
    // Whether subfolders are walked, asking the decision's question where it is still open.
    bool IncludeSubfolders(SubfolderDecision& decision);

private:
    void Unreached(const std::string& path, std::uint64_t& count);
    void Poll();

    StampContext m_context;
    IRunObserver& m_observer;
    bool m_stopRequested = false;
    RunTally m_tally;
};

// One path a run is given: a file, a folder walked as the folder command walks it, or either,
// as the run finds it when it reaches the path (and stamps a file on the status it read then).
struct RunPath {
    enum class Kind { File, Folder, AsFound };
    std::string path;
    Kind kind = Kind::File;
};

// What a run is to do: the plan (what to set, from what, which times; a preview changes nothing
// and keeps no journal) over these paths in this order.
struct RunRequest {
    StampPlan& plan;
    std::vector<RunPath> paths;
};

struct RunResult {
    RunTally tally;
    bool cancelled = false;
    // What ended the run, if anything did: the file error (naming tally.failedFile in
    // m_strFailedFile) or whatever else was thrown.
    std::exception_ptr failure;
    // Its journal was kept whole, or it was not to keep one.
    bool recorded = true;
};

// The one run driver: opens the run's journal (none for a preview), runs every path of the
// request through the file step or the folder walk on fs, ends the journal and answers what
// became of it. The files of one folder are told to the observer under that folder.
RunResult StampRun(IFileSystem& fs, IRunObserver& observer, const RunRequest& request, SubfolderDecision& subfolders);

}  // namespace chronak
