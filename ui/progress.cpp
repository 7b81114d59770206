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

std::string Files(std::uint64_t count)
{
    return GermanNumber(count) + (count == 1 ? " Datei" : " Dateien");
}

std::string Folders(std::uint64_t count)
{
    return GermanNumber(count) + (count == 1 ? " Verzeichnis" : " Verzeichnisse");
}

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
        throw RunCancelled{m_filesStamped, m_unreached};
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
        throw RunCancelled{m_filesStamped, m_unreached};
    }
}

std::string GermanNumber(std::uint64_t number)
{
    std::string digits = std::to_string(number);
    for (auto at = digits.size(); at > 3; at -= 3) {
        digits.insert(at - 3, 1, '.');
    }
    return digits;
}

std::string StampedSoFarText(std::uint64_t filesStamped)
{
    return "Bisher gestempelt: " + Files(filesStamped);
}

std::string ProgressCountText(ProgressKind kind, std::uint64_t files)
{
    if (kind == ProgressKind::Restoring) {
        return "Bisher zurückgesetzt: " + Files(files);
    }
    return StampedSoFarText(files);
}

std::string CancelledRunText(std::uint64_t filesStamped, const UnreachedTally& unreached)
{
    std::string text = filesStamped == 0 ? std::string("Abgebrochen: Keine Datei wurde gestempelt.")
                                         : "Abgebrochen: " + Files(filesStamped) +
                                               (filesStamped == 1 ? " wurde" : " wurden") +
                                               " gestempelt, alle übrigen blieben unverändert.";
    if (unreached.Any()) {
        text += "\n" + UnreachedCountText(unreached) + ", als erstes:\n" + ShownPath(unreached.first);
    }
    return text;
}

std::string StampedCountText(std::uint64_t filesStamped)
{
    if (filesStamped == 0) {
        return "Keine Datei wurde gestempelt.";
    }
    return Files(filesStamped) + (filesStamped == 1 ? " wurde" : " wurden") + " gestempelt.";
}

std::string UnreachedCountText(const UnreachedTally& unreached)
{
    std::string what;
    if (unreached.folders != 0) {
        what = Folders(unreached.folders);
    }
    if (unreached.files != 0) {
        what += (what.empty() ? "" : " und ") + Files(unreached.files);
    }
    const bool one = unreached.folders + unreached.files == 1;
    return (one ? "Nicht erreichbar war " : "Nicht erreichbar waren ") + what;
}

std::string UnreachedRunText(std::uint64_t filesStamped, const UnreachedTally& unreached)
{
    const bool one = unreached.folders + unreached.files == 1;
    return StampedCountText(filesStamped) + "\n" + UnreachedCountText(unreached) +
           (one ? ":\n" : ", als erstes:\n") + ShownPath(unreached.first) +
           "\nSie blieben unverändert (kein Zugriff oder Pfad zu lang).";
}

}  // namespace chronak
