// What a run of the dialogs shows while it lasts: a run's observer that alone decides when the
// progress window is worth showing and how often it is redrawn, and answers its "Abbrechen".
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "stamp/run.h"
#include "ui/progress.h"

namespace chronak {

// One run of a command, from its first file to its end; closes a window it opened.
class RunProgress final : public IRunObserver {
public:
    // A run shorter than this looks as if there were no progress window at all.
    static constexpr std::chrono::milliseconds kShowAfter{500};
    // Often enough to look alive and to answer "Abbrechen" at once, rarely enough to cost nothing.
    static constexpr std::chrono::milliseconds kUpdateEvery{50};

    RunProgress(IProgressWindow& window, IRunClock& clock, ProgressKind kind = ProgressKind::Stamping);
    ~RunProgress() override;
    RunProgress(const RunProgress&) = delete;
    RunProgress& operator=(const RunProgress&) = delete;

    void FolderEntered(const std::string& path) override { m_folder = path; }
    bool FileStamped(const std::string& path) override { return m_window.Stamped(path); }
    void FolderUnreached(const std::string& path) override { m_window.Unreached(path); }
    void FileUnreached(const std::string& path) override { m_window.Unreached(path); }
    void FileWithoutPhotoDate(const std::string& path) override { m_window.WithoutPhotoDate(path); }
    // Opens the window once the run has lasted kShowAfter, redraws it every kUpdateEvery and
    // answers whether "Abbrechen" was pressed.
    bool StopRequested(std::uint64_t filesStamped) override;
    void QuestionAnswered() override;

private:
    IProgressWindow& m_window;
    IRunClock& m_clock;
    ProgressKind m_kind;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_nextUpdate;
    bool m_open = false;
    std::string m_folder;
};

}  // namespace chronak
