#include "stamp/run_history.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

#include "platform/api/file_time.h"
#include "stamp/journal_line.h"
#include "stamp/run_journal.h"

namespace chronak {

namespace {

namespace fs = std::filesystem;

constexpr char kRecorded[] = ".journal";
constexpr char kIncomplete[] = ".incomplete";  // missed a change: cannot be taken back
constexpr char kSetAside[] = ".undone";        // taken back, or told that it cannot be

// Sorts by the moment the run began, which the name starts with.
std::string FileName(std::chrono::system_clock::time_point now, int attempt)
{
    const auto sinceEpoch = now.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch);
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch - seconds);
    const SYSTEMTIME utc = UtcFieldsFromUnix(seconds.count());
    char name[80];
    std::snprintf(name, sizeof name, "run-%04u%02u%02uT%02u%02u%02u.%09lldZ", unsigned{utc.wYear},
                  unsigned{utc.wMonth}, unsigned{utc.wDay}, unsigned{utc.wHour}, unsigned{utc.wMinute},
                  unsigned{utc.wSecond}, static_cast<long long>(nanos.count()));
    std::string result = name;
    if (attempt > 0) {
        result += "+" + std::to_string(attempt);
    }
    return result + kRecorded;
}

// The journals in a folder, oldest first.
std::vector<fs::path> JournalFiles(const std::string& folder)
{
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with("run-") &&
            (name.ends_with(kRecorded) || name.ends_with(kIncomplete) || name.ends_with(kSetAside))) {
            files.push_back(it->path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::optional<std::string> ReadWhole(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return std::move(text).str();
}

// The file's name with another state.
fs::path WithState(const fs::path& file, const char* state)
{
    fs::path renamed = file;
    return renamed.replace_extension(state);
}

}  // namespace

std::string NewJournalPath(const std::string& folder, std::chrono::system_clock::time_point began, int attempt)
{
    return folder + "/" + FileName(began, attempt);
}

void SetJournalAsideAsIncomplete(const std::string& path)
{
    std::error_code ignored;
    fs::rename(path, WithState(path, kIncomplete), ignored);
}

std::string RunHistory::Folder()
{
    return StateStorage().Folder();
}

void RunHistory::RunEnded(const RunJournal& journal)
{
    // A run that changed nothing leaves the one before it as the last.
    if (!journal.Complete()) {
        m_lastRunUnrecorded = true;
    } else if (journal.Entries() > 0) {
        m_lastRunUnrecorded = false;
    }
}

bool RunHistory::TakeUnrecordedRun()
{
    return std::exchange(m_lastRunUnrecorded, false);
}

std::optional<RunHistory::Journal> RunHistory::LastRun()
{
    const std::string folder = Folder();
    if (folder.empty()) {
        return std::nullopt;
    }
    const auto files = JournalFiles(folder);
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        if (it->extension() == kSetAside) {
            continue;
        }
        // A run that missed a change cannot be taken back: its lines are not worth reading.
        if (it->extension() == kIncomplete) {
            return Journal{it->string(), false, JournaledRun{}};
        }
        const auto text = ReadWhole(*it);
        auto run = text ? ParseJournal(*text) : std::nullopt;
        if (!run) {
            continue;  // killed before its header was written: it changed nothing
        }
        return Journal{it->string(), true, std::move(*run)};
    }
    return std::nullopt;
}

void RunHistory::SetAside(const Journal& journal)
{
    std::error_code ignored;
    fs::rename(journal.file, WithState(journal.file, kSetAside), ignored);
}

namespace {

// The journal that keeps what an undo left of a run: named as the run's, with a count after it,
// so that it sorts into the run's place.
std::string RemainderPath(const std::string& file)
{
    std::string stem = file.substr(0, file.size() - std::string_view(kRecorded).size());
    int count = 1;
    const auto tilde = stem.rfind('~');
    if (tilde != std::string::npos && stem.find('/', tilde) == std::string::npos) {
        count = std::atoi(stem.c_str() + tilde + 1) + 1;
        stem.resize(tilde);
    }
    return stem + "~" + std::to_string(count) + kRecorded;
}

}  // namespace

void RunHistory::Done(const Journal& journal, const std::vector<FileRecord>& toRetry)
{
    if (!toRetry.empty()) {
        const std::string remainder = RemainderPath(journal.file);
        auto file = StateStorage().Create(remainder);
        bool written = file && file->Append(JournalHeaderLine(journal.run.header));
        std::string line;
        for (auto it = toRetry.begin(); written && it != toRetry.end(); ++it) {
            line.clear();
            AppendJournalEntryLine(line, *it);
            written = file->Append(line);
        }
        file.reset();
        if (!written) {
            std::error_code ignored;
            fs::remove(remainder, ignored);
            return;  // the whole journal stays: what was restored is found as it was before
        }
    }
    SetAside(journal);
}

void RunHistory::Prune(const std::string& folder)
{
    const auto files = JournalFiles(folder);
    for (std::size_t i = 0; i + kKept < files.size(); ++i) {
        std::error_code ignored;
        fs::remove(files[i], ignored);
    }
}

RunHistory& DefaultRunHistory()
{
    static RunHistory history;
    return history;
}

}  // namespace chronak
