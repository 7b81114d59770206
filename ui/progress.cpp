#include "ui/progress.h"

#include "platform/api/file_system.h"

namespace chronak {

namespace {

class NoWindow final : public IProgressWindow {
public:
    void Open(ProgressKind) override {}
    void Update(std::uint64_t, const std::string&) override {}
    bool CancelRequested() override { return false; }
    void Close() override {}
};

class SteadyClock final : public IRunClock {
public:
    std::chrono::steady_clock::time_point Now() override { return std::chrono::steady_clock::now(); }
};

}  // namespace

IProgressWindow& NoProgressWindow()
{
    static NoWindow window;
    return window;
}

IRunClock& SteadyRunClock()
{
    static SteadyClock clock;
    return clock;
}

RunProgress::RunProgress(IProgressWindow& window, IRunClock& clock, ProgressKind kind)
    : m_window(window), m_clock(clock), m_kind(kind), m_start(clock.Now()), m_nextUpdate(m_start + kShowAfter)
{
}

RunProgress::~RunProgress()
{
    if (m_open) {
        m_window.Close();
    }
}

void RunProgress::FolderEntered(const std::string& path)
{
    m_folder = path;
    Poll();
}

void RunProgress::FileStamped(const std::string& path)
{
    ++m_filesStamped;
    if (!m_window.Stamped(path)) {
        m_stopRequested = true;
    }
    Poll();
}

void RunProgress::FilePassedOver()
{
    Poll();
}

void RunProgress::FolderUnreached(const std::string& path)
{
    CountUnreached(path, m_unreached.folders);
}

void RunProgress::FileUnreached(const std::string& path)
{
    CountUnreached(path, m_unreached.files);
}

void RunProgress::FileWithoutPhotoDate(const std::string& path)
{
    ++m_withoutPhotoDate;
    m_window.WithoutPhotoDate(path);
    Poll();
}

void RunProgress::CountUnreached(const std::string& path, std::uint64_t& count)
{
    if (!m_unreached.Any()) {
        m_unreached.first = path;
    }
    ++count;
    m_window.Unreached(path);
    Poll();
}

void RunProgress::QuestionAnswered()
{
    if (!m_open) {
        m_start = m_clock.Now();
        m_nextUpdate = m_start + kShowAfter;
    }
}

void RunProgress::Poll()
{
    if (m_stopRequested) {
        throw RunCancelled{m_filesStamped, m_unreached, m_withoutPhotoDate};
    }
    const auto now = m_clock.Now();
    if (now < m_nextUpdate) {
        return;
    }
    m_nextUpdate = now + kUpdateEvery;
    if (!m_open) {
        m_window.Open(m_kind);
        m_open = true;
    }
    m_window.Update(m_filesStamped, m_folder);
    if (m_window.CancelRequested()) {
        throw RunCancelled{m_filesStamped, m_unreached, m_withoutPhotoDate};
    }
}

std::string StampedSoFarText(std::uint64_t filesStamped)
{
    return ResText(IDS_STAMPED_SO_FAR, {FilesText(filesStamped)});
}

std::string ProgressCountText(ProgressKind kind, std::uint64_t files)
{
    if (kind == ProgressKind::Restoring) {
        return ResText(IDS_RESTORED_SO_FAR, {FilesText(files)});
    }
    return StampedSoFarText(files);
}

std::string CancelledRunText(std::uint64_t filesStamped, const UnreachedTally& unreached)
{
    std::string text = filesStamped == 0 ? ResText(IDS_CANCELLED_NONE)
                                         : ResText(ByCount(filesStamped, IDS_CANCELLED_ONE, IDS_CANCELLED_MANY),
                                                   {FilesText(filesStamped)});
    if (unreached.Any()) {
        text += "\n" + ResText(IDS_UNREACHED_FIRST_OF_MANY, {UnreachedCountText(unreached), ShownPath(unreached.first)});
    }
    return text;
}

std::string StampedCountText(std::uint64_t filesStamped)
{
    if (filesStamped == 0) {
        return ResText(IDS_STAMPED_NONE);
    }
    return ResText(ByCount(filesStamped, IDS_STAMPED_ONE, IDS_STAMPED_MANY), {FilesText(filesStamped)});
}

std::string UnreachedCountText(const UnreachedTally& unreached)
{
    std::string what;
    if (unreached.folders != 0 && unreached.files != 0) {
        what = ResText(IDS_BOTH, {FoldersText(unreached.folders), FilesText(unreached.files)});
    } else {
        what = unreached.folders != 0 ? FoldersText(unreached.folders) : FilesText(unreached.files);
    }
    return ResText(ByCount(unreached.folders + unreached.files, IDS_UNREACHED_ONE, IDS_UNREACHED_MANY), {what});
}

std::string UnreachedRunText(std::uint64_t filesStamped, const UnreachedTally& unreached)
{
    const unsigned withPath =
        ByCount(unreached.folders + unreached.files, IDS_UNREACHED_THE_ONE, IDS_UNREACHED_FIRST_OF_MANY);
    return StampedCountText(filesStamped) + "\n" +
           ResText(withPath, {UnreachedCountText(unreached), ShownPath(unreached.first)}) + "\n" +
           ResText(IDS_UNREACHED_LEFT_AS_THEY_WERE);
}

std::string WithoutPhotoDateText(std::uint64_t files)
{
    return ResText(ByCount(files, IDS_WITHOUT_PHOTO_DATE_ONE, IDS_WITHOUT_PHOTO_DATE_MANY), {FilesText(files)});
}

}  // namespace chronak
