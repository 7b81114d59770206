#include "stamp/journal_names.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/api/file_time.h"
#include "platform/api/state_storage.h"

namespace chronak {

namespace {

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
    return result + std::string(kJournalRecorded);
}

bool IsJournalName(std::string_view name)
{
    return name.starts_with("run-") && (name.ends_with(kJournalRecorded) || name.ends_with(kJournalIncomplete) ||
                                        name.ends_with(kJournalSetAside) || name.ends_with(kJournalUnreadable));
}

}  // namespace

std::vector<std::string> JournalFiles(const std::string& folder)
{
    std::vector<std::string> names = StateStorage().List(folder);
    std::erase_if(names, [](const std::string& name) { return !IsJournalName(name); });
    std::sort(names.begin(), names.end());
    for (std::string& name : names) {
        name = folder + "/" + name;
    }
    return names;
}

std::string WithState(const std::string& file, std::string_view state)
{
    const auto dot = file.rfind('.');
    const auto slash = file.rfind('/');
    const std::string stem = dot == std::string::npos || (slash != std::string::npos && dot < slash)
                                 ? file
                                 : file.substr(0, dot);
    return stem + std::string(state);
}

std::string RemainderPath(const std::string& file)
{
    std::string stem = file.substr(0, file.size() - kJournalRecorded.size());
    int count = 1;
    const auto tilde = stem.rfind('~');
    if (tilde != std::string::npos && stem.find('/', tilde) == std::string::npos) {
        count = std::atoi(stem.c_str() + tilde + 1) + 1;
        stem.resize(tilde);
    }
    return stem + "~" + std::to_string(count) + std::string(kJournalRecorded);
}

std::string NewJournalPath(const std::string& folder, std::chrono::system_clock::time_point began, int attempt)
{
    return folder + "/" + FileName(began, attempt);
}

void SetJournalAsideAsIncomplete(const std::string& path)
{
    StateStorage().Rename(path, WithState(path, kJournalIncomplete));
}

}  // namespace chronak
