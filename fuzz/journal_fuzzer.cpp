// A run's journal as anybody may have left it in the state folder: parsed as a whole and line by
// line, and each record it accepts checked against what a run can have written.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "stamp/journal_line.h"

using namespace chronak;

namespace {

bool PlainPart(std::string_view part)
{
    return !part.empty() && part != "." && part != "..";
}

// Absolute, every component a name, no NUL: where a run can have reached a file.
bool Reachable(const std::string& path)
{
    if (path.find('\0') != std::string::npos) {
        return false;
    }
    std::size_t start = path.starts_with("//") ? 2 : path.starts_with("/") ? 1 : path.size() > 2 && path[1] == ':' ? 3 : std::string::npos;
    if (start == std::string::npos || start >= path.size()) {
        return false;
    }
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (!PlainPart(std::string_view(path).substr(start, end - start))) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

bool HoldableTime(const PreciseTime& time)
{
    return time.nanos >= 0 && time.nanos <= 999'999'999 && time.seconds >= -11'644'473'600 &&
           time.seconds <= 910'692'730'085;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto run = ParseJournal(text);
    if (!run) {
        return 0;
    }
    const bool oneMoment = run->header.kind == TargetKind::Moment || run->header.kind == TargetKind::Step;
    FUZZ_CHECK((run->header.moment.GetTime() > 0) == oneMoment && run->header.started >= 0);
    const bool extended = run->header.Extended();
    std::string rewritten = JournalHeaderLine(run->header);
    for (const FileRecord& record : run->entries) {
        FUZZ_CHECK(Reachable(record.path));
        for (const PreciseTime* time : {&record.written.lastAccess, &record.written.lastWrite,
                                        &record.previous.lastAccess, &record.previous.lastWrite}) {
            FUZZ_CHECK(HoldableTime(*time));
        }
        FUZZ_CHECK(!record.previous.creation || HoldableTime(*record.previous.creation));
        FUZZ_CHECK(!record.identity.birth || HoldableTime(*record.identity.birth));
        FUZZ_CHECK(!record.previous.creationRecord || record.previous.creationRecord->size() <= 65536);
        FUZZ_CHECK(record.chosen == run->header.chosen && (!record.writtenCreation || HoldableTime(*record.writtenCreation)));
        const std::string line = JournalEntryLine(record, extended);
        // What is accepted is written back to a line that reads as the same record.
        const auto again = ParseJournalEntry(std::string_view(line).substr(0, line.size() - 1), extended);
        FUZZ_CHECK(again && *again == record);
        rewritten += line;
    }
    const auto reread = ParseJournal(rewritten);
    FUZZ_CHECK(reread && reread->header == run->header && reread->entries == run->entries);
    return 0;
}
