// What a long run shows while it lasts: the files stamped so far, the folder at hand and a
// button to stop. The walk and the file loop report to a RunProgress, which alone decides when a
// window is worth showing and how often it is redrawn; a front-end's window only draws.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/api/seam.h"
#include "res/string_table.h"

namespace chronak {

// What a run does to the files it counts: the window's count line says it.
enum class ProgressKind { Stamping, Restoring };

class IProgressWindow {
public:
    virtual ~IProgressWindow() = default;
    // Shows the window above the main dialog, which takes no input until Close.
    virtual void Open(ProgressKind kind) = 0;
    virtual void Update(std::uint64_t filesStamped, const std::string& folder) = 0;
    // Told at once of every folder or file the run could not reach; a window that only counts
    // leaves it to the run's closing box.
    virtual void Unreached(const std::string&) {}
    // Told of every file the run stamped; false asks the run to stop after it (the one who reads
    // what is told went away). A window that only counts leaves it.
    virtual bool Stamped(const std::string&) { return true; }
    // Told of every file passed over for want of a recorded photo date.
    virtual void WithoutPhotoDate(const std::string&) {}
    // Lets every window of the program repaint and answers whether "Abbrechen" was pressed.
    virtual bool CancelRequested() = 0;
    virtual void Close() = 0;
};

// Without a front-end a run shows nothing and is never cancelled.
IProgressWindow& NoProgressWindow();
using ScopedProgressWindow = ScopedReplacement<IProgressWindow, NoProgressWindow>;
inline IProgressWindow& ProgressWindow()
{
    return ScopedProgressWindow::Current();
}

// Where a run reads the time; tests put in one that advances as they say.
class IRunClock {
public:
    virtual ~IRunClock() = default;
    virtual std::chrono::steady_clock::time_point Now() = 0;
};
IRunClock& SteadyRunClock();
using ScopedRunClock = ScopedReplacement<IRunClock, SteadyRunClock>;
inline IRunClock& RunClock()
{
    return ScopedRunClock::Current();
}

// What a run could not reach: folders it could not list and files whose status it could not
// read (path too long, no access to a folder on the way). A file gone since it was chosen or
// listed is not among them: that one is passed over without a word.
struct UnreachedTally {
    std::uint64_t folders = 0;
    std::uint64_t files = 0;
    std::string first;  // the path of the first one

    bool Any() const { return folders + files != 0; }
};

// Thrown out of a run when "Abbrechen" was pressed; the file in hand was finished first.
struct RunCancelled {
    std::uint64_t filesStamped;
    UnreachedTally unreached;
    std::uint64_t withoutPhotoDate = 0;
};

// One run of a command, from its first file to its end; closes a window it opened.
class RunProgress {
public:
    // A run shorter than this looks as if there were no progress window at all.
    static constexpr std::chrono::milliseconds kShowAfter{500};
    // Often enough to look alive and to answer "Abbrechen" at once, rarely enough to cost nothing.
    static constexpr std::chrono::milliseconds kUpdateEvery{50};

    explicit RunProgress(IProgressWindow& window = ProgressWindow(), IRunClock& clock = RunClock(),
                         ProgressKind kind = ProgressKind::Stamping);
    ~RunProgress();
    RunProgress(const RunProgress&) = delete;
    RunProgress& operator=(const RunProgress&) = delete;

    // Each may throw RunCancelled.
    void FolderEntered(const std::string& path);
    void FileStamped(const std::string& path);
    // A file the run reached but passed over (gone, unreadable): not counted, yet the window is
    // redrawn and "Abbrechen" answered as after a stamped one.
    void FilePassedOver();
    // Passed over as well, but counted: the run ends with a box that names them.
    void FolderUnreached(const std::string& path);
    void FileUnreached(const std::string& path);
    // Passed over and counted: its rule found no photo date in it.
    void FileWithoutPhotoDate(const std::string& path);
    // The file whose stamp failed and ended the run (the failure itself goes on to the caller).
    void FileFailed(const std::string& path) { m_failedFile = path; }

    // Time spent on a question is the user's, not the run's.
    void QuestionAnswered();

    std::uint64_t FilesStamped() const { return m_filesStamped; }
    const UnreachedTally& Unreached() const { return m_unreached; }
    std::uint64_t FilesWithoutPhotoDate() const { return m_withoutPhotoDate; }
    const std::string& FailedFile() const { return m_failedFile; }

private:
    void CountUnreached(const std::string& path, std::uint64_t& count);
    void Poll();

    IProgressWindow& m_window;
    IRunClock& m_clock;
    ProgressKind m_kind;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_nextUpdate;
    bool m_open = false;
    bool m_stopRequested = false;
    std::uint64_t m_filesStamped = 0;
    UnreachedTally m_unreached;
    std::uint64_t m_withoutPhotoDate = 0;
    std::string m_folder;
    std::string m_failedFile;
};

// The progress window's line and the closing box of a cancelled run.
std::string StampedSoFarText(std::uint64_t filesStamped);
// The window's count line for a run of the kind.
std::string ProgressCountText(ProgressKind kind, std::uint64_t files);
std::string CancelledRunText(std::uint64_t filesStamped, const UnreachedTally& unreached = {});
// "1 Datei wurde gestempelt.", "Keine Datei wurde gestempelt."
std::string StampedCountText(std::uint64_t filesStamped);
// "Nicht erreichbar waren 2 Verzeichnisse und 1 Datei"
std::string UnreachedCountText(const UnreachedTally& unreached);
// The closing box of a run that could not reach everything: the counts and the first path.
std::string UnreachedRunText(std::uint64_t filesStamped, const UnreachedTally& unreached);
// "3 Dateien ohne Aufnahmedatum wurden übergangen.": what a run that takes each photo's date
// says at its end of the files it passed over.
std::string WithoutPhotoDateText(std::uint64_t files);

}  // namespace chronak
