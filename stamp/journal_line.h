// The text of a run's journal, written and read without touching a file:
//
//   chronak-journal 1 started <seconds> moment <seconds>
//   <last access> <last write> [<creation>] <creation record> <path>
//
// One header line, then one line per file in the order the run reached them. A time is
// seconds since 1970 UTC, a dot and nine digits of nanoseconds that add to them (so that
// -1.5 s reads "-2.500000000"). The creation time stands only where the system keeps one of
// its own (Windows). The creation record is the stored value of user.DOSATTRIB in hex after
// "0x", or "-" where the file had none. In the path every byte up to the blank, DEL
// and '%' is written as '%' and two hex digits; every other byte is itself. A line without its
// newline was torn by the end of the process and does not count.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/api/file_system.h"
#include "stamp/time_value.h"

namespace chronak {

struct JournalEntry {
    std::string path;
    SavedTimes previous;
};

struct JournaledRun {
    std::int64_t started = 0;  // when the run began, seconds since 1970 UTC
    CTimeValue moment;         // what it set
    std::vector<JournalEntry> entries;
};

std::string EscapeJournalPath(std::string_view path);
std::optional<std::string> UnescapeJournalPath(std::string_view text);
std::string JournalHeaderLine(std::int64_t started, CTimeValue moment);
std::string JournalEntryLine(const JournalEntry& entry);
// nullopt for text without the header.
std::optional<JournaledRun> ParseJournal(std::string_view text);

// Appends the line of one file to line, in place: it is written for every file of a run.
void AppendJournalEntryLine(std::string& line, std::string_view path, const SavedTimes& previous);

}  // namespace chronak
