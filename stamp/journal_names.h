// A journal's name in the state folder: the moment its run began, then the state it is in.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace chronak {

// What a journal's name ends in.
inline constexpr std::string_view kJournalRecorded = ".journal";
inline constexpr std::string_view kJournalIncomplete = ".incomplete";  // missed a change: cannot be taken back
inline constexpr std::string_view kJournalSetAside = ".undone";        // taken back, or told that it cannot be
inline constexpr std::string_view kJournalUnreadable = ".unreadable";  // named to the user as one that cannot be read

// A new journal's path: named after the moment its run began, so that names sort by it; attempt
// tells apart runs that began in the same nanosecond.
std::string NewJournalPath(const std::string& folder, std::chrono::system_clock::time_point began, int attempt);
// Sets a journal that missed a change aside: its run cannot be taken back.
void SetJournalAsideAsIncomplete(const std::string& path);

// The journals in a folder, oldest first, as paths.
std::vector<std::string> JournalFiles(const std::string& folder);
// The file's name with another state in place of its own.
std::string WithState(const std::string& file, std::string_view state);
// The journal that keeps what an undo left of a run: named as the run's, with a count after it,
// so that it sorts into the run's place.
std::string RemainderPath(const std::string& file);

}  // namespace chronak
