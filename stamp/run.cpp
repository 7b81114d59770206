#include "stamp/run.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "stamp/file_exception.h"
#include "stamp/file_status.h"
#include "stamp/folder_walk.h"
#include "stamp/run_journal.h"
#include "stamp/target_rule.h"

namespace chronak {

namespace {

class NoObserver final : public IRunObserver {};

class SteadyClock final : public IRunClock {
public:
    std::chrono::steady_clock::time_point Now() override { return std::chrono::steady_clock::now(); }
};

}  // namespace

IRunObserver& NoRunObserver()
{
    static NoObserver observer;
    return observer;
}

IRunClock& SteadyRunClock()
{
    static SteadyClock clock;
    return clock;
}

SubfolderDecision SubfolderDecision::Given(bool include)
{
    SubfolderDecision decision;
    decision.m_answer = include;
    return decision;
}

bool SubfolderDecision::Decide()
{
    if (!m_answer) {
        // Taken as No until answered: a question that fails leaves the subfolders as they are.
        m_answer = false;
        m_answer = m_ask && m_ask();
    }
    return *m_answer;
}

void RunTracker::FolderEntered(const std::string& path)
{
    m_observer.FolderEntered(path);
    Poll();
}

bool RunTally::FromSources() const
{
    return std::ranges::any_of(bySource, [](std::uint64_t files) { return files != 0; }) || withoutPhotoDate != 0;
}

void RunTracker::FileStamped(const std::string& path, std::optional<MomentSource> source)
{
    ++m_tally.stamped;
    if (source) {
        ++m_tally.bySource[SourceIndex(*source)];
    }
    if (!(source ? m_observer.FileStampedFrom(path, *source) : m_observer.FileStamped(path))) {
        m_stopRequested = true;
    }
    Poll();
}

void RunTracker::FileGone(const std::string& path)
{
    ++m_tally.gone;
    m_observer.FilePassedOver(path);
    Poll();
}

void RunTracker::FolderUnreached(const std::string& path)
{
    Unreached(path, m_tally.unreached.folders);
    m_observer.FolderUnreached(path);
    Poll();
}

void RunTracker::FileUnreached(const std::string& path)
{
    Unreached(path, m_tally.unreached.files);
    m_observer.FileUnreached(path);
    Poll();
}

void RunTracker::FileWithoutPhotoDate(const std::string& path)
{
    ++m_tally.withoutPhotoDate;
    m_observer.FileWithoutPhotoDate(path);
    Poll();
}

bool RunTracker::IncludeSubfolders(SubfolderDecision& decision)
{
    if (!decision.Open()) {
        return *decision.Answer();
    }
    const bool include = decision.Decide();
    m_observer.QuestionAnswered();
    return include;
}

void RunTracker::Unreached(const std::string& path, std::uint64_t& count)
{
    if (!m_tally.unreached.Any()) {
        m_tally.unreached.first = path;
    }
    ++count;
}

void RunTracker::Poll()
{
    if (m_stopRequested || m_observer.StopRequested(m_tally.stamped)) {
        m_stopRequested = true;
        throw RunCancelled{};
    }
}

RunResult StampRun(IFileSystem& system, IRunObserver& observer, const RunRequest& request,
                   SubfolderDecision& subfolders)
{
    const RunFileSystem runSystem(system);
    IFileSystem& fs = *runSystem;
    // Journaled, so that either program can take it back; a preview changes nothing.
    std::optional<RecordedRun> journal;
    if (!request.plan.Previewing()) {
        journal.emplace(fs, request.plan.Header());
    }
    RunResult result;
    RunTracker run(StampContext{fs, journal ? journal->Journal() : NoChangeJournal()}, observer);
    try {
        std::string folderInHand;
        for (const RunPath& path : request.paths) {
            FindData entry;
            const bool found =
                path.kind == RunPath::Kind::AsFound && fs.FindEntry(nullptr, path.path, entry) != FALSE;
            if (path.kind == RunPath::Kind::Folder ||
                (found && (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)) {
                StampFolder(run, path.path, request.plan, subfolders);
                folderInHand.clear();
                continue;
            }
            if (std::string folder = FolderOf(path.path); folder != folderInHand) {
                folderInHand = std::move(folder);
                run.FolderEntered(folderInHand);
            }
            // One not found is looked for once more, so that its outcome says why.
            StampAndTell(run, path.path, request.plan, nullptr, found ? &entry : nullptr);
        }
    } catch (const RunCancelled&) {
        result.cancelled = true;
    } catch (CFileException& error) {
        error.m_strFailedFile = run.Tally().failedFile;
        result.failure = std::current_exception();
    } catch (...) {
        result.failure = std::current_exception();
    }
    result.tally = run.Tally();
    result.recorded = !journal || journal->End();
    return result;
}

}  // namespace chronak
